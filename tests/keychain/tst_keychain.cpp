// Runs under tests/keychain/with-keyring: a private gnome-keyring answers on the session bus.
#include "state/KeychainSecretStore.h"
#include "state/MemoryPreferencesStore.h"
#include "state/ServerList.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <QCoro/QCoroTask>

namespace {

std::optional<QString> read(SecretStore &store, const QString &account)
{
    return QCoro::waitFor(store.readSecret(account));
}

void write(SecretStore &store, std::optional<QString> value, const QString &account)
{
    QCoro::waitFor(store.writeSecret(std::move(value), account));
}

// Another Secret Service client's view of an item, to check where the store puts it.
std::optional<QByteArray> lookUpElsewhere(const QString &account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {"lookup", "server", "org.kestrova.Kestrova", "user", account});
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

QString freshAccount(const char *kind)
{
    return QString::fromLatin1(kind) + u'.' + uuidText(QUuid::createUuid());
}

} // namespace

class TestKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/keychain/with-keyring");
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("s3cret");
        QTest::newRow("non-ascii") << QStringLiteral("pässwörd €🔑");
        QTest::newRow("token-like") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhZG1pbiJ9.c2lnbmF0dXJl");
        QTest::newRow("spaces and line break") << QStringLiteral(" a b \nc ");
        QTest::newRow("empty") << QString(QLatin1String(""));
        QTest::newRow("long") << QString(4096, u'x');
    }

    void roundTrip()
    {
        QFETCH(QString, value);
        KeychainSecretStore store;
        QSignalSpy availability(&store, &SecretStore::availableChanged);
        const QString account = freshAccount("password");

        write(store, value, account);
        QCOMPARE(read(store, account), std::optional<QString>(value));
        KeychainSecretStore another;
        QCOMPARE(read(another, account), std::optional<QString>(value));
        QVERIFY(store.isAvailable());
        QCOMPARE(availability.count(), 0);

        write(store, std::nullopt, account);
        QCOMPARE(read(store, account), std::optional<QString>());
    }

    void itemsAreFoundByServiceAndAccount()
    {
        KeychainSecretStore store;
        const QString account = freshAccount("token");
        write(store, QStringLiteral("tök"), account);
        QCOMPARE(lookUpElsewhere(account), std::optional<QByteArray>(QStringLiteral("tök").toUtf8()));
        write(store, std::nullopt, account);
        QCOMPARE(lookUpElsewhere(account), std::optional<QByteArray>());
    }

    void overwriteReplaces()
    {
        KeychainSecretStore store;
        const QString account = freshAccount("token");
        write(store, QStringLiteral("first"), account);
        write(store, QStringLiteral("second"), account);
        QCOMPARE(read(store, account), std::optional<QString>(QStringLiteral("second")));
        QCOMPARE(lookUpElsewhere(account), std::optional<QByteArray>("second"));
    }

    void missingItemReadsAsNothing()
    {
        KeychainSecretStore store;
        QSignalSpy availability(&store, &SecretStore::availableChanged);
        QCOMPARE(read(store, freshAccount("password")), std::optional<QString>());
        write(store, std::nullopt, freshAccount("password"));
        QVERIFY(store.isAvailable());
        QCOMPARE(availability.count(), 0);
    }

    void accountsAreIndependent()
    {
        KeychainSecretStore store;
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        write(store, QStringLiteral("pw1"), StateKeys::passwordAccount(first));
        write(store, QStringLiteral("tk1"), StateKeys::tokenAccount(first));
        write(store, QStringLiteral("pw2"), StateKeys::passwordAccount(second));
        write(store, std::nullopt, StateKeys::tokenAccount(first));

        QCOMPARE(read(store, StateKeys::passwordAccount(first)), std::optional<QString>("pw1"));
        QCOMPARE(read(store, StateKeys::tokenAccount(first)), std::optional<QString>());
        QCOMPARE(read(store, StateKeys::passwordAccount(second)), std::optional<QString>("pw2"));
    }

    void storeGoneWhileAJobRuns()
    {
        auto *store = new KeychainSecretStore;
        const QString account = freshAccount("password");
        write(*store, QStringLiteral("pw"), account);
        QCoro::Task<std::optional<QString>> pending = store->readSecret(account);
        delete store;
        QCOMPARE(QCoro::waitFor(pending), std::optional<QString>());
    }

    void migrationMovesSecretsInTheKeyring()
    {
        KeychainSecretStore secrets;
        MemoryPreferencesStore prefs;
        ServerSettings old;
        old.internalURL = QStringLiteral("http://192.168.1.10:5000");
        old.username = QStringLiteral("admin");
        prefs.setValue("Kestrova.settings", QJsonDocument(old.toJson()).toJson());
        write(secrets, QStringLiteral("s3cret"), "password");
        write(secrets, QStringLiteral("tok"), "token");

        const ServerList list = QCoro::waitFor(loadServerList(prefs, secrets));
        QCOMPARE(list.servers.size(), 1);
        QCOMPARE(read(secrets, "password"), std::optional<QString>());
        QCOMPARE(read(secrets, "token"), std::optional<QString>());
        QCOMPARE(read(secrets, StateKeys::passwordAccount(old.id)), std::optional<QString>("s3cret"));
        QCOMPARE(read(secrets, StateKeys::tokenAccount(old.id)), std::optional<QString>("tok"));
        QVERIFY(QCoro::waitFor(canConnectWithoutAsking(list.servers[0], secrets)));

        write(secrets, std::nullopt, StateKeys::passwordAccount(old.id));
        QVERIFY(!QCoro::waitFor(canConnectWithoutAsking(list.servers[0], secrets)));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
