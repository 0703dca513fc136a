/*
 * A Qt test program whose class declares no test slots.
 */
#include <QtTest>

class AutoDetectCommandTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(AutoDetectCommandTest)
#include "tst_autodetectcommand.moc"
