#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "protocol/registermap.h"

namespace tq {

// The module's requests as bytes, station byte first and without the CRC
// (WithCrc adds it). Each rule of a request is stated here once; the texts
// below are faces of these for the window's SendCommand.

// 03, AH AL, 00 NN: one item of a group (its registersPerItem registers).
QByteArray ReadRequestBytes(quint8 station, RegisterId id, int index = 0);
// 03, AH AL, 00 08: the group's block read from item 0.
QByteArray ReadBlockRequestBytes(quint8 station, RegisterId id);
// 06, AH AL, VH VL.
QByteArray WriteSingleRequestBytes(quint8 station, RegisterId id, int index, quint16 value);
// 10, AH AL, 00 08, 10 and eight registers 00 VV, all with the same low byte.
QByteArray WriteBlockRequestBytes(quint8 station, RegisterId id, quint8 value);
// 10, AH AL, 00 NN, 2N and the given registers, one word each, from item 0
// (the eight input types read back with their own codes, for example).
QByteArray WriteBlockRequestBytes(quint8 station, RegisterId id, const QList<quint16>& values);
// The two requests that always go to station 00: the probe (00 03 00 00 00 05)
// and a channel's offset (00 06 02 F8+c VH VL, whatever the station box holds).
QByteArray ProbeRequestBytes();
QByteArray ChannelOffsetWriteRequestBytes(int channel, quint16 value);
// The probe as the auto-detect scan writes it on the window's line, its CRC
// appended (00 03 00 00 00 05 84 18).
QByteArray ProbeFrame();

// Request texts as SendCommand takes them: the bytes above as hex text,
// without the CRC. Each begins with the station byte's two digits as given
// unless it is a whole request.

// Upper-case hex, left-filled to two digits; only the last two digits remain
// (256 or more contributes its low byte, a negative number the low byte of
// its two's complement).
QString TwoDigitHex(qint64 value);

// " 03 AH AL 00 NN".
QString ReadRequest(const QString& station, RegisterId id, int index = 0);
// " 03 AH AL 00 08".
QString ReadBlockRequest(const QString& station, RegisterId id);
// " 06 AH AL VH VL".
QString WriteSingleRequest(const QString& station, RegisterId id, int index, quint16 value);
// " 10 AH AL 00 08 10" and eight registers "00 VV".
QString WriteBlockRequest(const QString& station, RegisterId id, quint8 value);
// " 10 AH AL 00 NN 2N" and the given registers.
QString WriteBlockRequest(const QString& station, RegisterId id, const QList<quint16>& values);

// The two whole requests.
QString ProbeRequest();                                         // "00 03 00 00 00 05"
QString ChannelOffsetWriteRequest(int channel, quint16 value);  // "00 06 02 F8+c VH VL"

}  // namespace tq
