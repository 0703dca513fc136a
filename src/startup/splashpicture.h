#pragma once

#include <QImage>
#include <QSize>

namespace tq {

// The splash picture covers the window down to the copyright strip.
inline constexpr QSize SplashPictureSize{800, 641};

// Paints the splash picture: the product name, a stylised eight-channel
// module on its rail and a few warming curves. Drawn in code, so the program
// needs no image file.
QImage SplashPicture();

}  // namespace tq
