// Turning core dumps off: the size limit and the dumpable flag of the process.

#include "platform/ProcessHardening.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

class TestProcessHardening : public QObject {
    Q_OBJECT

private slots:
    void noCoreDumpAfterDisabling()
    {
        // Core dumps allowed first, as far as the hard limit lets them be, so
        // that the soft limit checked below is one the call has lowered.
        struct rlimit limit {};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &limit), 0);
        limit.rlim_cur = limit.rlim_max;
        QCOMPARE(::setrlimit(RLIMIT_CORE, &limit), 0);

        QVERIFY(platform::DisableCoreDumps());
        QCOMPARE(::getrlimit(RLIMIT_CORE, &limit), 0);
        QCOMPARE(limit.rlim_cur, rlim_t(0));
        QCOMPARE(limit.rlim_max, rlim_t(0));
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        // A second call asks for nothing above the limits now in force, so it succeeds.
        QVERIFY(platform::DisableCoreDumps());
    }

    // The window program drops the key variable at start: its value is
    // overwritten where it was, and the variable is gone for every program
    // started later.
    void keyLeavesTheEnvironment()
    {
        qunsetenv("SEALPOST_KEY");
        QVERIFY(!platform::RemoveKeyFromEnvironment());
        QCOMPARE(::setenv("SEALPOST_KEY", "correct horse battery staple", 1), 0);
        char *value = std::getenv("SEALPOST_KEY");
        QVERIFY(value);
        const size_t length = std::strlen(value);

        QVERIFY(platform::RemoveKeyFromEnvironment());
        QVERIFY(!qEnvironmentVariableIsSet("SEALPOST_KEY"));
        QCOMPARE(QByteArray(value, qsizetype(length)), QByteArray(qsizetype(length), '\0'));
        QVERIFY(!platform::RemoveKeyFromEnvironment());
    }

    void environmentWithoutKey_data()
    {
        QTest::addColumn<QByteArrayList>("environment");
        QTest::addColumn<QByteArrayList>("kept");
        QTest::newRow("no key") << QByteArrayList{"A=1", "B=2"} << QByteArrayList{"A=1", "B=2"};
        QTest::newRow("key in the middle") << QByteArrayList{"A=1", "SEALPOST_KEY=x y", "B=2"}
                                           << QByteArrayList{"A=1", "B=2"};
        QTest::newRow("empty key, first") << QByteArrayList{"SEALPOST_KEY=", "A=1"}
                                          << QByteArrayList{"A=1"};
        QTest::newRow("names that only start alike")
            << QByteArrayList{"SEALPOST_KEYS=1", "SEALPOST_KE=2", "XSEALPOST_KEY=3"}
            << QByteArrayList{"SEALPOST_KEYS=1", "SEALPOST_KE=2", "XSEALPOST_KEY=3"};
        QTest::newRow("empty") << QByteArrayList{} << QByteArrayList{};
    }
    void environmentWithoutKey()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(QByteArrayList, kept);
        std::vector<char *> given;
        for (QByteArray &entry : environment)
            given.push_back(entry.data());
        given.push_back(nullptr);
        const std::vector<char *> result = platform::EnvironmentWithoutKey(given.data());
        QVERIFY(!result.empty());
        QCOMPARE(result.back(), nullptr);
        QByteArrayList got;
        for (size_t i = 0; i + 1 < result.size(); ++i)
            got << QByteArray(result[i]);
        QCOMPARE(got, kept);
    }
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
