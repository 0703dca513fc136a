#include <QtTest>

class ChannelTemperaturesTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(ChannelTemperaturesTest)
#include "tst_channeltemperatures.moc"
