#include "client/LogLineParser.h"

#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr char EasternZone[] = "EST5EDT,M3.2.0,M11.1.0";
const QString Bullets = u"\u2022\u2022\u2022"_s;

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

    // Every dated row is stamped 2024-06-11 10:00:01; lines of other shapes name the service, nginx.
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        const int info = int(LogLine::Level::Info);
        const int warning = int(LogLine::Level::Warning);
        const int error = int(LogLine::Level::Error);
        const QString nginx = u"nginx"_s;

        const auto row = [](const char *name, const QString &text, bool dated, const QString &source, int level,
                            const QString &message) {
            QTest::newRow(name) << text << dated << source << level << message;
        };

        // Server format: s6 prefix, Python logging with padded name and level.
        row("frigate info",
            u"2024-06-11 10:00:01.123456789  [2024-06-11 10:00:01] frigate.app                    INFO    : "
            "Starting Frigate (0.16.4-4131252)"_s,
            true, u"frigate.app"_s, info, u"Starting Frigate (0.16.4-4131252)"_s);
        row("fraction, bracketed word, two spaces, warning",
            u"2024-06-11 10:00:01.5 [main] frigate.video  WARNING : front_door: camera offline"_s, true,
            u"frigate.video"_s, warning, u"front_door: camera offline"_s);
        row("critical is error", u"2024-06-11 10:00:01 frigate.app CRITICAL: out of memory"_s, true, u"frigate.app"_s,
            error, u"out of memory"_s);
        row("only one space after the colon is dropped", u"2024-06-11 10:00:01 frigate.app INFO :  indented"_s, true,
            u"frigate.app"_s, info, u" indented"_s);
        row("surrounding white space trimmed", u" \n2024-06-11 10:00:01  frigate.app  INFO : done \t\n"_s, true,
            u"frigate.app"_s, info, u"done"_s);

        // Entries merged by servers before 0.16: the first line decides, the rest stays in the message.
        row("merged entry",
            u"2024-06-11 10:00:01.123456789  [2024-06-11 10:00:01] frigate.app  WARNING : "
            "first\n  [2024-06-11 10:00:01] frigate.app  ERROR : second"_s,
            true, u"frigate.app"_s, warning, u"first\n  [2024-06-11 10:00:01] frigate.app  ERROR : second"_s);
        row("traceback",
            u"2024-06-11 10:00:01.1  [2024-06-11 10:00:01] frigate.api  ERROR   : Exception on /api/stats\n"
            "Traceback (most recent call last):\r\n  File \"app.py\", line 1"_s,
            true, u"frigate.api"_s, error,
            u"Exception on /api/stats\nTraceback (most recent call last):\r\n  File \"app.py\", line 1"_s);

        // Everything else: a leading time stamp if any, the service as source, keyword levels.
        row("lower-case level falls back", u"2024-06-11 10:00:01  frigate.app  warning : disk low"_s, true, nginx,
            warning, u"frigate.app  warning : disk low"_s);
        row("shell script line loses the fraction", u"2024-06-11 10:00:01.000512345  [INFO] Preparing Frigate..."_s,
            true, nginx, info, u"[INFO] Preparing Frigate..."_s);
        row("dot without digits kept", u"2024-06-11 10:00:01. done"_s, true, nginx, info, u". done"_s);
        row("numeric field dropped", u"2024-06-11 10:00:01 4711 daemon started"_s, true, nginx, info,
            u"daemon started"_s);
        row("lone number kept", u"2024-06-11 10:00:01 4711"_s, true, nginx, info, u"4711"_s);
        row("nginx error log",
            u"2024-06-11 10:00:01.000000000  2024/06/11 10:00:09 [error] 123#123: *45 open() failed"_s, true, nginx,
            error, u"10:00:09 [error] 123#123: *45 open() failed"_s);
        row("go2rtc INF mentioning error is info", u"2024-06-11 10:00:01.7  10:00:02.753 INF [api] listen errors=0"_s,
            true, nginx, info, u"INF [api] listen errors=0"_s);
        row("go2rtc DBG is info, never debug", u"2024-06-11 10:00:01.7  10:00:02.753 DBG [rtsp] error probing"_s, true,
            nginx, info, u"DBG [rtsp] error probing"_s);
        row("[crit] is error", u"[crit] 12#12: worker died"_s, false, nginx, error, u"[crit] 12#12: worker died"_s);
        row("warning beats a later error word", u"error count over warning threshold"_s, false, nginx, warning,
            u"error count over warning threshold"_s);
        row("bare error word", u"connection error, retrying"_s, false, nginx, error, u"connection error, retrying"_s);
        row("clock without date, WRN", u"10:00:02.753 WRN [rtsp] no keyframe for 10s"_s, false, nginx, warning,
            u"10:00:02.753 WRN [rtsp] no keyframe for 10s"_s);
        row("short line starting with err", u"ERR stopped"_s, false, nginx, error, u"ERR stopped"_s);
        row("keyword needs its spaces", u"2024-06-11 10:00:01 stderr closed"_s, true, nginx, info, u"stderr closed"_s);
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(bool, dated);
        const LogLine line = parseLogLine(text, 7, u"nginx"_s);
        QCOMPARE(line.id, qint64(7));
        QCOMPARE(line.date, dated ? std::optional(QDateTime::fromSecsSinceEpoch(1718114401)) : std::nullopt);
        QCOMPARE(line.timeText, dated ? u"2024-06-11 10:00:01"_s : QString());
        QTEST(line.source, "source");
        QTEST(int(line.level), "level");
        QTEST(line.message, "message");
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("password hidden, user kept")
            << u"2024-06-11 10:00:01  [x] frigate.video  ERROR : ffmpeg -i rtsp://admin:s3cr3t@192.168.1.20:554/s1 x"_s
            << u"ffmpeg -i rtsp://admin:"_s + Bullets + u"@192.168.1.20:554/s1 x"_s;
        QTest::newRow("two URLs") << u"copy http://a:b@host1/x to rtsp://viewer:p%40ss@host2:554"_s
                                  << u"copy http://a:"_s + Bullets + u"@host1/x to rtsp://viewer:"_s + Bullets
                                         + u"@host2:554"_s;
        QTest::newRow("no password") << u"open rtsp://admin@192.168.1.20:554/s"_s
                                     << u"open rtsp://admin@192.168.1.20:554/s"_s;
        QTest::newRow("masked by the server already stays masked")
            << u"cmdline -i rtsp://*:*@192.168.1.20:554/stream1"_s
            << u"cmdline -i rtsp://*:"_s + Bullets + u"@192.168.1.20:554/stream1"_s;
    }

    void redaction()
    {
        QFETCH(QString, text);
        const LogLine line = parseLogLine(text, 0, u"go2rtc"_s);
        QTEST(line.message, "message");
        QVERIFY(!line.source.contains(u"s3cr3t"));
    }
};

QTEST_GUILESS_MAIN(TestLogParser)
#include "tst_logparser.moc"
