#pragma once

#include <QString>

namespace tq::ctl {

// The list values as `get` shows them and `set` takes them: for each list,
// every value's ASCII name, the window's text and the code
// ("off = 关闭 (0), on = 开启 (1)"), wrapped to `width`.
QString ListValuesHelp(int width);

}  // namespace tq::ctl
