// Turning core dumps off: the size limit and the dumpable flag of the process.

#include "platform/ProcessHardening.h"

#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
