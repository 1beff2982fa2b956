#pragma once
// A coverage buffer (Format_Alpha8) kept between drawings of a changing size. A morphing chart's
// layer is a few rows taller or shorter at every frame: the image is a view of bytes kept at the
// largest size asked for, so a new size costs no allocation. The view never leaves its owner's
// drawing (nothing else may hold a copy while the size changes).
#include <QImage>

#include <cstddef>
#include <vector>

namespace ovra {

class KeptAlpha8 {
public:
    // The buffer at `size`, rows laid out as QImage lays out its own (each a multiple of four
    // bytes); its pixels are left as they were. Null for an empty size.
    QImage& at(QSize size) {
        if (view_.size() == size && !view_.isNull()) return view_;
        view_ = QImage();
        if (size.isEmpty()) return view_;
        const auto rowBytes = (static_cast<std::size_t>(size.width()) + 3) & ~std::size_t{3};
        const std::size_t need = rowBytes * static_cast<std::size_t>(size.height());
        if (bytes_.size() < need) bytes_.resize(need);
        view_ = QImage(bytes_.data(), size.width(), size.height(), static_cast<qsizetype>(rowBytes), QImage::Format_Alpha8);
        return view_;
    }

private:
    std::vector<uchar> bytes_;
    QImage view_;
};

} // namespace ovra
