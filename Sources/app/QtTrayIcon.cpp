#include "QtTrayIcon.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <string_view>

QImage QtTrayIcon::render(int size) {
    // Five by nine letters of our own, one column apart: 20 by 9 with a one-pixel outline
    // around them, so 22 pixels hold them whole and larger slots take whole multiples.
    static const std::array<std::string_view, 9> C = {".###.", "##..#", "##...", "##...", "##...",
                                                      "##...", "##...", "##..#", ".###."};
    static const std::array<std::string_view, 9> colon = {"..", "..", "##", "##", "..",
                                                          "..", "##", "##", ".."};
    static const std::array<std::string_view, 9> back = {"##...", "##...", ".##..", ".##..", "..##.",
                                                         "..##.", "...##", "...##", "....#"};
    static const std::array<std::string_view, 9> gt = {"##...", ".##..", "..##.", "...##", "....#",
                                                       "...##", "..##.", ".##..", "##..."};
    constexpr int artW = 5 + 1 + 2 + 1 + 5 + 1 + 5, artH = 9;
    bool ink[artH + 2][artW + 2] = {};
    int x0 = 1;
    for (const auto* glyph : {&C, &colon, &back, &gt}) {
        const int w = static_cast<int>((*glyph)[0].size());
        for (int y = 0; y < artH; ++y)
            for (int x = 0; x < w; ++x)
                if ((*glyph)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                    ink[y + 1][x0 + x] = true;
        x0 += w + 1;
    }

    const int scale = std::max(1, size / (artW + 2));
    const int drawnW = (artW + 2) * scale, drawnH = (artH + 2) * scale;
    const int left = (size - drawnW) / 2, top = (size - drawnH) / 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor outline(16, 16, 16), fill(240, 240, 240);
    auto cell = [&](int x, int y, const QColor& c) {
        p.fillRect(left + x * scale, top + y * scale, scale, scale, c);
    };
    // The outline is every cell next to ink (eight neighbours), so the letters never touch
    // the panel's colour directly.
    for (int y = 0; y < artH + 2; ++y)
        for (int x = 0; x < artW + 2; ++x) {
            if (ink[y][x]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < artW + 2 && ny < artH + 2 && ink[ny][nx];
                }
            if (near) cell(x, y, outline);
        }
    for (int y = 0; y < artH + 2; ++y)
        for (int x = 0; x < artW + 2; ++x)
            if (ink[y][x]) cell(x, y, fill);
    return image;
}

QIcon QtTrayIcon::icon() {
    QIcon drawn;
    for (int size : sizes)
        drawn.addPixmap(QPixmap::fromImage(render(size)));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return QIcon::fromTheme(QStringLiteral("pelmora-symbolic"), drawn);
    return drawn;
}
