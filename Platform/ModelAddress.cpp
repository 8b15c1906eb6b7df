#include "Platform/ModelAddress.h"

#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace vesperline::platform::ModelAddress {

std::variant<std::string, LanguageModel::Unavailability> parse(const std::string& address) {
    const QString text = QString::fromStdString(address).trimmed();
    if (text.isEmpty()) {
        return LanguageModel::Unavailability::notConfigured;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        return LanguageModel::Unavailability::notConfigured;
    }
    QString host = url.host();
    QHostAddress ip;
    if (ip.setAddress(host)) {
        if (!ip.isLoopback()) {
            return LanguageModel::Unavailability::notLocal;
        }
        host = ip.protocol() == QAbstractSocket::IPv6Protocol ? '[' + ip.toString() + ']' : ip.toString();
    } else if (host != QLatin1String("localhost")) {
        // The transfer library answers "localhost" itself with a loopback address, without asking
        // any name service; every other name could resolve anywhere.
        return LanguageModel::Unavailability::notLocal;
    }
    QString path = url.path();
    while (path.endsWith('/')) {
        path.chop(1);
    }
    if (path.endsWith(QLatin1String("/v1"))) {
        path.chop(3);
    }
    return QStringLiteral("http://%1:%2%3").arg(host).arg(url.port(80)).arg(path).toStdString();
}

} // namespace vesperline::platform::ModelAddress
