/*
 * Turns the outcome of a failed open into one sentence for the user. Result codes that carry their
 * own reason are first mapped to an Error value, then a permission failure gets its own sentence
 * and other errors are put into a general pattern with the words from ReasonText.
 */
#include "console/portmessages.h"

#include <QCoreApplication>

#include "serial/ccomm.h"
#include "serial/networkseriallibrary.h"

namespace tq {

namespace {

QString ReasonText(SerialLibrary::Error error) {
    switch (error) {
        case SerialLibrary::Error::UnsupportedRate:
            return QCoreApplication::translate("tq::PortMessages", "不支持该波特率");
        case SerialLibrary::Error::NoDevice:
            return QCoreApplication::translate("tq::PortMessages", "设备不存在");
        case SerialLibrary::Error::PermissionDenied:
            return QCoreApplication::translate("tq::PortMessages", "没有权限");
        case SerialLibrary::Error::Busy:
            return QCoreApplication::translate("tq::PortMessages", "设备被占用");
        case SerialLibrary::Error::Unreachable:
            return QCoreApplication::translate("tq::PortMessages", "无法连接");
        case SerialLibrary::Error::RemoteRateDiffers:
            return QCoreApplication::translate("tq::PortMessages",
                                               "设备服务器应答的波特率与所设的不同");
        case SerialLibrary::Error::RemoteSilent:
            return QCoreApplication::translate("tq::PortMessages",
                                               "设备服务器未在 %1 ms 内应答串口设置")
                .arg(NetworkSerialLibrary::ComPortAnswerTimeoutMs);
        case SerialLibrary::Error::RemoteClosed:
            return QCoreApplication::translate("tq::PortMessages", "设备服务器关闭了连接");
        case SerialLibrary::Error::RemoteRefused:
            return QCoreApplication::translate("tq::PortMessages",
                                               "设备服务器不接受 RFC 2217 串口设置");
        // These are listed instead of using a default label, so a compiler that checks switches
        // can point out a new enumerator without a text.
        case SerialLibrary::Error::None:
        case SerialLibrary::Error::Other:
            break;
    }
    return QCoreApplication::translate("tq::PortMessages", "未知错误");
}

}  // namespace

QString OpenFailureText(const QString& portName, const QString& device, int openResult,
                        SerialLibrary::Error error) {
    // Both results replace whatever error was passed in. This has to come before the permission
    // test, or an unrelated error value could pick the wrong sentence.
    if (openResult == cComm::RateNotInTable) error = SerialLibrary::Error::UnsupportedRate;
    if (openResult == cComm::AlreadyOpen) error = SerialLibrary::Error::Busy;
    if (error == SerialLibrary::Error::PermissionDenied)
        return QCoreApplication::translate("tq::PortMessages",
                                           "没有权限打开 %1：请把用户加入 dialout 组")
            .arg(device.isEmpty() ? portName : device);
    const QString port =
        device.isEmpty() ? portName : QStringLiteral("%1 (%2)").arg(portName, device);
    // Passing both arguments in one call fills them in a single pass, so a "%2" inside a device
    // name would be left as it is.
    return QCoreApplication::translate("tq::PortMessages", "无法打开 %1：%2")
        .arg(port, ReasonText(error));
}

}  // namespace tq
