/*
 * Builds a test program whose only class declares no test slots.
 */
#include <QTest>
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "rtf_libreoffice_test.moc"
