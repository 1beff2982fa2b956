// Qt and standard headers of the widget libraries and their tests: compiled once per target.
#pragma once
#include "std.h"
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
