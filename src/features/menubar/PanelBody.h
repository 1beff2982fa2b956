#pragma once
// How a tray panel's body follows the app model. The content builders make a fresh body from the
// model's values; while it has the shape of the body on screen (the same widgets in the same
// places: the same sections, rows, cores, processes and sensors) the shown widgets take its
// values through their setters and the fresh one goes, so nothing on screen is rebuilt and a
// layout runs only where a size changed. A change of shape puts the fresh body in the old one's
// place. GUI thread only.
class QVBoxLayout;
class QWidget;

namespace ovra::PanelBody {

// Whether `next` has the widgets of `shown`: the same classes in the same order, the same
// layouts, the same number of rows where a widget paints rows itself.
bool sameShape(const QWidget* shown, const QWidget* next);
// Gives every widget of `shown` the values of its counterpart in `next` (of the same shape).
void takeValues(QWidget* shown, const QWidget* next);
// Shows `next` as the body at `index` of `column`: its values in the present body when the
// shapes match (`next` is deleted), else `next` itself in its place. True when it was rebuilt.
bool update(QVBoxLayout* column, QWidget*& body, QWidget* next, int index);

} // namespace ovra::PanelBody
