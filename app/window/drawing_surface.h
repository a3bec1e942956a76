#pragma once
// The main window's client area: the controls stand on it, and what the progress display draws
// stays on it until it is cleared.
#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

namespace marlquin::window {

// A run draws the progress band far more often than the window is painted, and each band covers
// the one before it, so only the latest band is kept and drawn onto the image when the image is
// painted or read.
class DrawingSurface : public QWidget {
public:
    // resized runs after every resize, once the drawing has been cleared.
    DrawingSurface(QWidget* parent, std::function<void()> resized);

    void clear();
    // Draws the source part of the picture stretched over the target, which reaches the bottom
    // of the surface and so covers whatever band was drawn since the last clear. The picture
    // must live until the band has been drawn.
    void drawBand(const QImage& picture, const QRectF& target, const QRectF& source);
    // What is drawn, as the next paint shows it.
    const QImage& image();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Band {
        const QImage* picture;
        QRectF target, source;
    };

    void drawPendingBand();

    std::function<void()> resized_;
    QImage image_;
    std::optional<Band> band_;  // drawn over the image before it is next painted or read
    bool drawn_ = false;        // something is on the image; clearing a clear one costs a fill for nothing
};

}  // namespace marlquin::window
