/*
 * Builds a QtTest program around a class without test functions.
 */
#include <QTest>
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "message_boxes_test.moc"
