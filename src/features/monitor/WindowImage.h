#pragma once
#include <QImage>

class QBackingStore;
class QPaintDevice;

namespace ovra {

// The image a widget's paint goes into when it is its window's own backing store, at one pixel a
// device pixel, in a 32-bit format the widgets here write into without a painter: `device` is
// what the widget's painter is redirected to, `elsewhere` whether the paint goes through a
// shared painter or an effect. Null where the widget is painted anywhere else (a grab, an effect).
QImage* windowImage(QBackingStore* store, QPaintDevice* device, bool elsewhere);

} // namespace ovra
