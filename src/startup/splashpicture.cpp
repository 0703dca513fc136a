#include "startup/splashpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace tq {

namespace {

const QColor Accent(242, 140, 40);

QFont PixelFont(int pixelSize, int weight = QFont::Normal, qreal spacing = 0) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

void DrawBackground(QPainter& p, const QRect& area) {
    QLinearGradient base(area.topLeft(), area.bottomRight());
    base.setColorAt(0.0, QColor(10, 24, 40));
    base.setColorAt(0.55, QColor(18, 52, 82));
    base.setColorAt(1.0, QColor(28, 78, 104));
    p.fillRect(area, base);

    QRadialGradient glow(QPointF(610, 250), 430);
    glow.setColorAt(0.0, QColor(110, 190, 255, 70));
    glow.setColorAt(1.0, QColor(110, 190, 255, 0));
    p.fillRect(area, glow);

    // Faint chart-paper grid.
    p.setPen(QPen(QColor(255, 255, 255, 12), 1));
    for (int x = 0; x < area.width(); x += 40) p.drawLine(x, 0, x, area.height());
    for (int y = 0; y < area.height(); y += 40) p.drawLine(0, y, area.width(), y);
}

void DrawTitle(QPainter& p) {
    p.setPen(Qt::white);
    p.setFont(PixelFont(88, QFont::Bold, 1));
    p.drawText(QRect(52, 50, 410, 120), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("TQ7420"));

    p.fillRect(QRect(58, 182, 230, 6), Accent);

    p.setPen(QColor(207, 227, 245));
    p.setFont(PixelFont(19, QFont::DemiBold, 2.5));
    p.drawText(QPoint(58, 224), QStringLiteral("8-CHANNEL TEMPERATURE"));
    p.drawText(QPoint(58, 250), QStringLiteral("TRANSMITTER MODULE"));

    p.setPen(QColor(143, 179, 209));
    p.setFont(PixelFont(13, QFont::Normal, 0.5));
    p.drawText(QPoint(58, 280),
               QStringLiteral("RTD \u00b7 THERMOCOUPLE \u00b7 4 RELAYS \u00b7 MODBUS RTU"));
}

// A first-order warming curve with a little sensor ripple, as a channel
// settles after power-up.
double Warming(double t, double from, double to, double tau, double ripple, double phase) {
    return from + (to - from) * (1.0 - qExp(-t / tau)) + ripple * qSin(t * 0.09 + phase);
}

void DrawCurves(QPainter& p) {
    const QRectF plot(70, 330, 350, 230);

    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    for (int i = 1; i < 5; ++i) {
        const qreal y = plot.top() + plot.height() * i / 5.0;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(QPen(QColor(207, 227, 245, 170), 1.5));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    p.setFont(PixelFont(13));
    p.setPen(QColor(143, 179, 209));
    p.drawText(QPointF(plot.left() - 4, plot.top() - 10), QStringLiteral("\u00b0C"));
    p.drawText(QPointF(plot.right() - 4, plot.bottom() + 20), QStringLiteral("t"));

    struct Curve {
        double from, to, tau, ripple, phase;
        QColor colour;
    };
    const Curve curves[] = {
        {0.10, 0.86, 70, 0.006, 0.0, Accent},
        {0.10, 0.68, 95, 0.005, 1.3, QColor(90, 210, 240)},
        {0.10, 0.52, 55, 0.007, 2.1, QColor(150, 220, 120)},
        {0.10, 0.36, 120, 0.004, 0.7, QColor(240, 120, 160)},
    };
    const int steps = 175;
    auto point = [&](const Curve& c, int i) {
        const double t = i * 2.0;
        return QPointF(
            plot.left() + plot.width() * i / steps,
            plot.bottom() - plot.height() * Warming(t, c.from, c.to, c.tau, c.ripple, c.phase));
    };

    bool first = true;
    for (const Curve& c : curves) {
        QPainterPath path(point(c, 0));
        for (int i = 1; i <= steps; ++i) path.lineTo(point(c, i));
        if (first) {
            // The leading channel gets a soft fill down to the axis.
            QPainterPath fill = path;
            fill.lineTo(plot.bottomRight());
            fill.lineTo(plot.bottomLeft());
            fill.closeSubpath();
            QLinearGradient shade(plot.topLeft(), plot.bottomLeft());
            shade.setColorAt(0.0, QColor(242, 140, 40, 90));
            shade.setColorAt(1.0, QColor(242, 140, 40, 0));
            p.fillPath(fill, shade);
            first = false;
        }
        QColor halo = c.colour;
        halo.setAlpha(60);
        p.strokePath(path, QPen(halo, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.strokePath(path, QPen(c.colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

void DrawRail(QPainter& p) {
    const QRectF rail(440, 318, 360, 34);
    QLinearGradient metal(rail.topLeft(), rail.bottomLeft());
    metal.setColorAt(0.0, QColor(200, 206, 212));
    metal.setColorAt(0.5, QColor(150, 158, 166));
    metal.setColorAt(1.0, QColor(110, 118, 126));
    p.fillRect(rail, metal);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 78, 86));
    for (qreal x = rail.left() + 10; x < rail.right() - 20; x += 44)
        p.drawRoundedRect(QRectF(x, rail.top() + 12, 22, 10), 4, 4);
}

void DrawScrew(QPainter& p, const QPointF& centre, qreal angle) {
    QRadialGradient head(centre - QPointF(2.5, 2.5), 9);
    head.setColorAt(0.0, QColor(245, 245, 240));
    head.setColorAt(1.0, QColor(130, 134, 138));
    p.setPen(QPen(QColor(60, 64, 68), 1));
    p.setBrush(head);
    p.drawEllipse(centre, 7.5, 7.5);
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(QColor(70, 74, 78), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-5, 0), QPointF(5, 0));
    p.restore();
}

void DrawTerminalBlock(QPainter& p, const QRectF& block, int firstNumber) {
    QLinearGradient body(block.topLeft(), block.bottomLeft());
    body.setColorAt(0.0, QColor(46, 120, 78));
    body.setColorAt(1.0, QColor(28, 84, 54));
    p.setPen(QPen(QColor(18, 52, 34), 1));
    p.setBrush(body);
    p.drawRoundedRect(block, 4, 4);

    const int count = 12;
    const qreal pitch = block.width() / count;
    p.setFont(PixelFont(8));
    for (int i = 0; i < count; ++i) {
        const qreal cx = block.left() + pitch * (i + 0.5);
        p.setPen(QPen(QColor(18, 52, 34), 1));
        p.setBrush(QColor(22, 64, 42));
        p.drawRect(QRectF(cx - pitch / 2 + 2, block.top() + 4, pitch - 4, 22));
        DrawScrew(p, QPointF(cx, block.top() + 15), 25.0 + 37.0 * i);
        p.setPen(QColor(220, 235, 225));
        p.drawText(QRectF(cx - pitch / 2, block.bottom() - 16, pitch, 14), Qt::AlignCenter,
                   QString::number(firstNumber + i));
    }
}

void DrawLed(QPainter& p, const QPointF& centre, const QColor& colour, bool lit) {
    if (lit) {
        QRadialGradient glow(centre, 12);
        QColor halo = colour;
        halo.setAlpha(110);
        glow.setColorAt(0.0, halo);
        halo.setAlpha(0);
        glow.setColorAt(1.0, halo);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 12, 12);
    }
    p.setPen(QPen(QColor(10, 14, 18), 1));
    p.setBrush(lit ? colour : colour.darker(320));
    p.drawEllipse(centre, 4.5, 4.5);
}

void DrawModule(QPainter& p) {
    const QRectF body(478, 112, 262, 452);

    // Drop shadow, then the housing.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(body.translated(10, 12), 16, 16);
    QLinearGradient housing(body.topLeft(), body.topRight());
    housing.setColorAt(0.0, QColor(236, 239, 242));
    housing.setColorAt(0.7, QColor(214, 219, 224));
    housing.setColorAt(1.0, QColor(186, 192, 199));
    p.setPen(QPen(QColor(120, 128, 136), 1.2));
    p.setBrush(housing);
    p.drawRoundedRect(body, 16, 16);

    DrawTerminalBlock(p, QRectF(492, 124, 234, 52), 1);
    DrawTerminalBlock(p, QRectF(492, 500, 234, 52), 13);

    // Front plate with the channel and relay indicators.
    const QRectF plate(500, 194, 218, 290);
    QLinearGradient dark(plate.topLeft(), plate.bottomLeft());
    dark.setColorAt(0.0, QColor(36, 48, 60));
    dark.setColorAt(1.0, QColor(22, 30, 40));
    p.setPen(QPen(QColor(12, 18, 24), 1));
    p.setBrush(dark);
    p.drawRoundedRect(plate, 8, 8);

    p.setPen(Qt::white);
    p.setFont(PixelFont(24, QFont::Bold, 1.5));
    p.drawText(QRectF(plate.left(), plate.top() + 12, plate.width(), 30), Qt::AlignCenter,
               QStringLiteral("TQ7420"));
    p.fillRect(QRectF(plate.left() + 70, plate.top() + 46, plate.width() - 140, 3), Accent);

    p.setFont(PixelFont(11, QFont::DemiBold));
    const QColor green(80, 230, 120);
    for (int ch = 0; ch < 8; ++ch) {
        const int row = ch / 4;
        const int col = ch % 4;
        const QPointF led(plate.left() + 40 + col * 46, plate.top() + 82 + row * 44);
        DrawLed(p, led, green, ch != 5);
        p.setPen(QColor(170, 190, 205));
        p.drawText(QRectF(led.x() - 20, led.y() + 8, 40, 16), Qt::AlignCenter,
                   QStringLiteral("CH%1").arg(ch + 1));
    }

    p.setPen(QPen(QColor(70, 86, 100), 1));
    p.drawLine(QPointF(plate.left() + 18, plate.top() + 170),
               QPointF(plate.right() - 18, plate.top() + 170));

    const QColor amber(255, 176, 50);
    for (int ry = 0; ry < 4; ++ry) {
        const QPointF led(plate.left() + 40 + ry * 46, plate.top() + 196);
        DrawLed(p, led, amber, ry == 0 || ry == 2);
        p.setPen(QColor(170, 190, 205));
        p.drawText(QRectF(led.x() - 20, led.y() + 8, 40, 16), Qt::AlignCenter,
                   QStringLiteral("RY%1").arg(ry + 1));
    }

    const QPointF power(plate.left() + 40, plate.bottom() - 36);
    const QPointF link(plate.left() + 86, plate.bottom() - 36);
    DrawLed(p, power, green, true);
    DrawLed(p, link, QColor(90, 200, 255), true);
    p.setPen(QColor(170, 190, 205));
    p.drawText(QRectF(power.x() - 20, power.y() + 8, 40, 16), Qt::AlignCenter,
               QStringLiteral("PWR"));
    p.drawText(QRectF(link.x() - 20, link.y() + 8, 40, 16), Qt::AlignCenter, QStringLiteral("COM"));
    p.setFont(PixelFont(10));
    p.drawText(QRectF(plate.left() + 110, plate.bottom() - 46, 96, 20),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("RS-485"));
}

void DrawFooter(QPainter& p, const QRect& area) {
    p.fillRect(QRect(0, area.height() - 4, area.width(), 4), Accent);
    p.setPen(QColor(143, 179, 209));
    p.setFont(PixelFont(12, QFont::Normal, 1.5));
    p.drawText(QRect(58, area.height() - 40, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("CONFIGURATION & TEST CONSOLE"));
}

}  // namespace

QImage SplashPicture() {
    QImage image(SplashPictureSize, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect area(QPoint(0, 0), SplashPictureSize);
    DrawBackground(p, area);
    DrawTitle(p);
    DrawCurves(p);
    DrawRail(p);
    DrawModule(p);
    DrawFooter(p, area);
    return image;
}

}  // namespace tq
