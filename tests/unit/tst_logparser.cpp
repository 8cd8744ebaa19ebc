#include "client/LogLineParser.h"

#include <QTest>
#include <ctime>

namespace {

constexpr char EasternZone[] = "EST5EDT,M3.2.0,M11.1.0";
const QString Bullets = QStringLiteral("\u2022\u2022\u2022");

// 2024-06-11 10:00:01 in US Eastern summer time.
constexpr qint64 TenOClock = 1718114401;

} // namespace

class TestLogParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", EasternZone);
        tzset();
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("epoch"); // -1: no date
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");

        const int debug = int(LogLine::Level::Debug);
        const int info = int(LogLine::Level::Info);
        const int warning = int(LogLine::Level::Warning);
        const int error = int(LogLine::Level::Error);
        const QString stamp = QStringLiteral("2024-06-11 10:00:01");

        // Server format: s6 prefix, Python logging with padded name and level.
        QTest::newRow("frigate info") << "2024-06-11 10:00:01.123456789  [2024-06-11 10:00:01] frigate.app             "
                                         "       INFO    : Starting Frigate (0.16.4-4131252)"
                                      << TenOClock << stamp << "frigate.app" << info
                                      << "Starting Frigate (0.16.4-4131252)";
        QTest::newRow("fraction, bracketed word, two spaces, warning")
            << "2024-06-11 10:00:01.5 [main] frigate.video  WARNING : front_door: camera offline" << TenOClock << stamp
            << "frigate.video" << warning << "front_door: camera offline";
        QTest::newRow("critical is error") << "2024-06-11 10:00:01 frigate.app CRITICAL: out of memory" << TenOClock
                                           << stamp << "frigate.app" << error << "out of memory";
        QTest::newRow("only one space after the colon is dropped")
            << "2024-06-11 10:00:01 frigate.app INFO :  indented" << TenOClock << stamp << "frigate.app" << info
            << " indented";
        QTest::newRow("surrounding white space trimmed") << " \n2024-06-11 10:00:01  frigate.app  INFO : done \t\n"
                                                         << TenOClock << stamp << "frigate.app" << info << "done";

        // Entries merged by servers before 0.16: the first line decides, the rest stays in the message.
        QTest::newRow("merged entry") << "2024-06-11 10:00:01.123456789  [2024-06-11 10:00:01] frigate.app  WARNING : "
                                         "first\n  [2024-06-11 10:00:01] frigate.app  ERROR : second"
                                      << TenOClock << stamp << "frigate.app" << warning
                                      << "first\n  [2024-06-11 10:00:01] frigate.app  ERROR : second";
        QTest::newRow("traceback")
            << "2024-06-11 10:00:01.1  [2024-06-11 10:00:01] frigate.api  ERROR   : Exception on /api/stats\nTraceback "
               "(most recent call last):\r\n  File \"app.py\", line 1"
            << TenOClock << stamp << "frigate.api" << error
            << "Exception on /api/stats\nTraceback (most recent call last):\r\n  File \"app.py\", line 1";

        // Everything else: a leading time stamp if any, the service as source, keyword levels.
        QTest::newRow("lower-case level falls back")
            << "2024-06-11 10:00:01  frigate.app  warning : disk low" << TenOClock << stamp << "frigate" << warning
            << "frigate.app  warning : disk low";
        QTest::newRow("shell script line loses the fraction")
            << "2024-06-11 10:00:01.000512345  [INFO] Preparing Frigate..." << TenOClock << stamp << "frigate" << info
            << "[INFO] Preparing Frigate...";
        QTest::newRow("dot without digits kept")
            << "2024-06-11 10:00:01. done" << TenOClock << stamp << "frigate" << info << ". done";
        QTest::newRow("0.16 repeat notice")
            << "2024-06-11 10:00:01.123456789  [LOGGING] Last message repeated 3 times" << TenOClock << stamp
            << "frigate" << info << "[LOGGING] Last message repeated 3 times";
        QTest::newRow("numeric field dropped")
            << "2024-06-11 10:00:01 4711 daemon started" << TenOClock << stamp << "frigate" << info << "daemon started";
        QTest::newRow("lone number kept")
            << "2024-06-11 10:00:01 4711" << TenOClock << stamp << "frigate" << info << "4711";
        QTest::newRow("nginx error log")
            << "2024-06-11 10:00:01.000000000  2024/06/11 10:00:09 [error] 123#123: *45 open() failed" << TenOClock
            << stamp << "frigate" << error << "10:00:09 [error] 123#123: *45 open() failed";
        QTest::newRow("go2rtc ERR") << "2024-06-11 10:00:01.121000000  10:04:01.121 ERR [streams] error=\"dial tcp "
                                       "192.168.1.20:554: i/o timeout\""
                                    << TenOClock << stamp << "frigate" << error
                                    << "ERR [streams] error=\"dial tcp 192.168.1.20:554: i/o timeout\"";
        QTest::newRow("go2rtc INF mentioning error is info")
            << "2024-06-11 10:00:01.7  10:00:02.753 INF [api] listen errors=0" << TenOClock << stamp << "frigate"
            << info << "INF [api] listen errors=0";
        QTest::newRow("go2rtc DBG is info, never debug")
            << "2024-06-11 10:00:01.7  10:00:02.753 DBG [rtsp] error probing" << TenOClock << stamp << "frigate" << info
            << "DBG [rtsp] error probing";
        QTest::newRow("[crit] is error") << "[crit] 12#12: worker died" << qint64(-1) << ""
                                         << "frigate" << error << "[crit] 12#12: worker died";
        QTest::newRow("warning beats a later error word")
            << "error count over warning threshold" << qint64(-1) << ""
            << "frigate" << warning << "error count over warning threshold";
        QTest::newRow("bare error word") << "connection error, retrying" << qint64(-1) << ""
                                         << "frigate" << error << "connection error, retrying";
        QTest::newRow("clock without date, WRN")
            << "10:00:02.753 WRN [rtsp] no keyframe for 10s" << qint64(-1) << ""
            << "frigate" << warning << "10:00:02.753 WRN [rtsp] no keyframe for 10s";
        QTest::newRow("short line starting with err") << "ERR stopped" << qint64(-1) << ""
                                                      << "frigate" << error << "ERR stopped";
        QTest::newRow("keyword needs its spaces")
            << "2024-06-11 10:00:01 stderr closed" << TenOClock << stamp << "frigate" << info << "stderr closed";
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(qint64, epoch);
        const LogLine line = parseLogLine(text, 7, QStringLiteral("frigate"));
        QCOMPARE(line.date.has_value(), epoch >= 0);
        if (line.date)
            QCOMPARE(line.date->toSecsSinceEpoch(), epoch);
        QTEST(line.timeText, "timeText");
        QTEST(line.source, "source");
        QTEST(int(line.level), "level");
        QTEST(line.message, "message");
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("password hidden, user kept")
            << "2024-06-11 10:00:01  [x] frigate.video  ERROR : ffmpeg -i rtsp://admin:s3cr3t@192.168.1.20:554/stream1 "
               "failed"
            << "ffmpeg -i rtsp://admin:" + Bullets + "@192.168.1.20:554/stream1 failed";
        QTest::newRow("two URLs") << "copy http://a:b@host1/x to rtsp://viewer:p%40ss@host2:554"
                                  << "copy http://a:" + Bullets + "@host1/x to rtsp://viewer:" + Bullets + "@host2:554";
        QTest::newRow("no password") << "open rtsp://admin@192.168.1.20:554/s"
                                     << "open rtsp://admin@192.168.1.20:554/s";
        QTest::newRow("masked by the server already stays masked")
            << "cmdline -i rtsp://*:*@192.168.1.20:554/stream1"
            << "cmdline -i rtsp://*:" + Bullets + "@192.168.1.20:554/stream1";
    }

    void redaction()
    {
        QFETCH(QString, text);
        const LogLine line = parseLogLine(text, 0, QStringLiteral("go2rtc"));
        QTEST(line.message, "message");
        QVERIFY(!line.source.contains(u"s3cr3t"));
    }

    void idAndServicePassThrough()
    {
        const LogLine line =
            parseLogLine(QStringLiteral("2024-06-11 10:00:01  listening"), 1234, QStringLiteral("nginx"));
        QCOMPARE(line.id, qint64(1234));
        QCOMPARE(line.source, QStringLiteral("nginx"));
        QCOMPARE(line.message, QStringLiteral("listening"));
    }
};

QTEST_GUILESS_MAIN(TestLogParser)
#include "tst_logparser.moc"
