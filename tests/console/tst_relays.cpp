#include <QtTest>

class RelaysTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(RelaysTest)
#include "tst_relays.moc"
