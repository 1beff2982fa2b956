// Headers of every test binary: compiled once per binary.
#pragma once
#include "std.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
