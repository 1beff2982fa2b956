/*
 * Adds named drawing functions for folders, documents, media and bins to the caller's set. Some
 * start from a shared outline such as folder() or doc(), others place their own coordinates on the
 * 24 x 24 grid. Where one sheet overlaps another, the rear one is drawn first, then a gap is cut,
 * then the front one is drawn.
 */
#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolSets.h"
#include "design/symbols/OSymbolShapes.h"

#include <QPainter>

namespace ovra {

using namespace symbolshape;

void addFileSymbols(OSymbolRegistry::Set& set) {
    const OSymbolRegistry::Set own{
        {"folder.fill", [](OSymbolPen& k) { k.fill(folder()); }},
        {"folder", [](OSymbolPen& k) { k.stroke(folder(), 1.8); }},
        {"doc.fill",
         [](OSymbolPen& k) {
             k.fill(doc());
             // The fold runs through (14, 2.5) and (19.5, 8), the two ends of the slanted corner
             // in doc(), so a change to that outline has to be repeated here.
             k.cut(poly({{14, 2.5}, {14, 8}, {19.5, 8}}), 1.4);
         }},
        {"film.fill",
         [](OSymbolPen& k) {
             k.fill(rrect(3, 3, 18, 18, 2.5));
             // The rows start at y 5, 9, 13 and 17 and are 2 high, so the last ends at 19, level
             // with the bottom of the window cut below.
             for (int i = 0; i < 4; ++i) {
                 k.cut(rrect(4.5, 5 + i * 4, 2.5, 2, 0.5));
                 k.cut(rrect(17, 5 + i * 4, 2.5, 2, 0.5));
             }
             k.cut(rrect(8.5, 5, 7, 14, 1));
         }},
        {"music.note",
         [](OSymbolPen& k) {
             k.fill(circle(8, 18, 3.5));
             // The stem is centred on x 11.2 and the head reaches 11.5, so they overlap and read
             // as one shape.
             k.stroke(poly({{11.2, 18}, {11.2, 3.5}, {18, 6.5}}), 2.2);
         }},
        {"archivebox.fill",
         [](OSymbolPen& k) {
             k.fill(rrect(2.5, 3.5, 19, 5, 1.5));
             k.fill(rrect(4, 10, 16, 11, 1.5));
             k.cut(poly({{9.5, 13.5}, {14.5, 13.5}}), 2);
         }},
        {"app.fill", [](OSymbolPen& k) { k.fill(rrect(3, 3, 18, 18, 5)); }},
        {"photo.fill",
         [](OSymbolPen& k) {
             k.fill(rrect(2, 4, 20, 16, 3));
             k.cut(poly({{4.5, 17.5}, {9.5, 11}, {13, 15}, {15.5, 12.5}, {19.5, 17.5}}, true));
             k.cut(circle(16, 8.5, 1.8));
         }},
        {"trash.fill",
         [](OSymbolPen& k) {
             k.fill(poly({{5, 7}, {19, 7}, {17.8, 21.5}, {6.2, 21.5}}, true));
             k.stroke(poly({{3.5, 5}, {20.5, 5}}), 2);
             k.stroke(poly({{9.5, 4.5}, {10, 2.5}, {14, 2.5}, {14.5, 4.5}}), 1.6);
         }},
        {"trash",
         [](OSymbolPen& k) {
             // The path stays open at the top because the lid, 2 wide around y 6, reaches down to
             // 7 where the sides begin.
             k.stroke(poly({{5.5, 7}, {6.6, 20.5}, {17.4, 20.5}, {18.5, 7}}), 1.8);
             k.stroke(poly({{3.5, 6}, {20.5, 6}}), 2);
             k.stroke(poly({{9.5, 5.5}, {10, 3}, {14, 3}, {14.5, 5.5}}), 1.6);
             k.stroke(poly({{10, 10}, {10.3, 17}}), 1.5);
             k.stroke(poly({{14, 10}, {13.7, 17}}), 1.5);
         }},
        {"trash.circle",
         [](OSymbolPen& k) {
             k.stroke(circle(12, 12, 10), 1.8);
             k.fill(poly({{8.6, 9.5}, {9.3, 17}, {14.7, 17}, {15.4, 9.5}}, true));
             k.stroke(poly({{7.5, 8}, {16.5, 8}}), 1.6);
             k.stroke(poly({{10.5, 7.5}, {10.8, 6}, {13.2, 6}, {13.5, 7.5}}), 1.3);
         }},
        {"doc.viewfinder",
         [](OSymbolPen& k) {
             for (const auto& corner : {poly({{2.5, 7}, {2.5, 2.5}, {7, 2.5}}), poly({{17, 2.5}, {21.5, 2.5}, {21.5, 7}}),
                                        poly({{21.5, 17}, {21.5, 21.5}, {17, 21.5}}), poly({{7, 21.5}, {2.5, 21.5}, {2.5, 17}})})
                 k.stroke(corner, 1.8);
             k.stroke(poly({{8, 6.5}, {13.2, 6.5}, {16.5, 9.8}, {16.5, 17.5}, {8, 17.5}}, true), 1.6);
             k.stroke(poly({{13, 6.7}, {13, 10}, {16.3, 10}}), 1.3);
         }},
        {"doc.on.doc",
         [](OSymbolPen& k) {
             k.stroke(rrect(8, 2.5, 12, 15, 2.2), 1.6);
             // This clears 1.5 around the front sheet, so the rear sheet's lines stop short of it.
             // It must come between the two strokes: earlier it would find nothing to clear, later
             // it would take the front sheet too.
             k.cut(rrect(2.5, 5, 15, 18, 3));
             k.stroke(rrect(4, 6.5, 12, 15, 2.2), 1.6);
             k.stroke(poly({{7, 11}, {13, 11}}), 1.4);
             k.stroke(poly({{7, 14.5}, {13, 14.5}}), 1.4);
             k.stroke(poly({{7, 18}, {11, 18}}), 1.4);
         }},
        {"photo.on.rectangle.angled",
         [](OSymbolPen& k) {
             k.stroke(rotated(rrect(6.5, 2.5, 14.5, 11.5, 2), -12, 14, 8), 1.6);
             // The cleared area is 1 larger on each side than the front photo, which keeps the
             // tilted frame apart from it.
             k.cut(rrect(1.5, 7.5, 17, 15, 3.5));
             k.fill(rrect(2.5, 8.5, 15, 13, 2.5));
             k.cut(poly({{4.5, 19.5}, {8.5, 14}, {11.5, 17.5}, {13.5, 15.5}, {16, 19.5}}, true));
             k.cut(circle(13.5, 11.8, 1.5));
         }},
        {"xmark.bin",
         [](OSymbolPen& k) {
             k.stroke(poly({{3, 10.5}, {3, 19}, {4.5, 20.5}, {19.5, 20.5}, {21, 19}, {21, 10.5}}), 1.8);
             k.stroke(poly({{3, 10.5}, {8, 10.5}, {9, 13.5}, {15, 13.5}, {16, 10.5}, {21, 10.5}}), 1.6);
             k.stroke(cross(2.6, 12, 5), 2);
         }},
    };
    set.insert(own.begin(), own.end());
}

} // namespace ovra
