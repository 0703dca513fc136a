#include <QtTest>

class ChannelConfigTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(ChannelConfigTest)
#include "tst_channelconfig.moc"
