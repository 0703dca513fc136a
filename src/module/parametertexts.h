#pragma once

#include <QString>

#include "link/transactionengine.h"
#include "module/moduleparameters.h"
#include "module/sessionstep.h"

namespace tq {

// The window's words for parameters, values and steps, in the window's
// language (QCoreApplication::translate: the tool's report loads the same
// translation); below every face that shows them.

// A parameter as the window names it: "波特率", "CH3 输入类型", "继电器1 上限".
QString WindowParameterName(const ModuleParameter& parameter);
// A value in the window's texts: a list value by its entry ("19200",
// "温控模式"), an input type without a model by its code, numbers as shown.
QString WindowValueText(const ModuleParameter& parameter, RawValue raw, int model);
// A step of a module session in the window's words: "读取 波特率",
// "读取 输入类型" (the group), "写入 CH3 输入类型", "重启模块".
QString WindowStepText(const SessionStep& step);

// How a request ended, in the window's words: "模块无应答", "模块回复异常码 2";
// empty when it went well.
QString WindowResultText(const TransactionResult& result);

}  // namespace tq
