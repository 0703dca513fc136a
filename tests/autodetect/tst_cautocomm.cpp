#include <QtTest>

class AutoCommTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(AutoCommTest)
#include "tst_cautocomm.moc"
