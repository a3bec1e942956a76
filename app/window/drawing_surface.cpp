/*
 * Keeps a picture of what was drawn in image_ and copies the exposed part to the widget on each
 * paint. drawBand only notes the band and asks for a repaint; paintEvent and image() both put it
 * onto image_ first, so they agree. Clearing and resizing drop a band still waiting.
 */
#include "app/window/drawing_surface.h"

#include <QPaintEvent>
#include <QPainter>

namespace marlquin::window {

DrawingSurface::DrawingSurface(QWidget* parent, std::function<void()> resized)
    : QWidget(parent), resized_(std::move(resized)) {}

void DrawingSurface::clear() {
    band_.reset();
    if (!drawn_) return;
    image_.fill(Qt::transparent);
    drawn_ = false;
    update();
}

void DrawingSurface::drawBand(const QImage& picture, const QRectF& target, const QRectF& source) {
    // image_ is null until the first resize event, and a painter cannot work on a null image.
    if (picture.isNull() || image_.isNull()) return;
    band_ = Band{&picture, target, source};
    update(target.toAlignedRect());
}

const QImage& DrawingSurface::image() {
    drawPendingBand();
    return image_;
}

void DrawingSurface::paintEvent(QPaintEvent* event) {
    drawPendingBand();
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void DrawingSurface::resizeEvent(QResizeEvent*) {
    band_.reset();
    image_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    drawn_ = false;
    resized_();
}

void DrawingSurface::drawPendingBand() {
    if (!band_) return;
    QPainter painter(&image_);
    // Replaces the old pixels, alpha included; the default mode would let the earlier band show
    // through translucent parts.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(band_->target, *band_->picture, band_->source);
    band_.reset();
    drawn_ = true;
}

}  // namespace marlquin::window
