// Headers of the widget test binaries: compiled once per binary.
#pragma once
#include "qt_widgets.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
