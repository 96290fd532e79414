#include "account_check.h"

#include "base/build_settings.h"
#include "state/app_state.h"

#include <QDateTime>

namespace kivo::account {

QString stageMessage(IptvClientService::LoadStage stage) {
    switch (stage) {
    case IptvClientService::LoadStage::account:
        return QCoreApplication::translate("kivo::account", "Checking the account…");
    case IptvClientService::LoadStage::channels:
        return QCoreApplication::translate("kivo::account", "Loading the channel list…");
    case IptvClientService::LoadStage::movies:
        return QCoreApplication::translate("kivo::account", "Loading the movie list…");
    case IptvClientService::LoadStage::series:
        return QCoreApplication::translate("kivo::account", "Loading the series list…");
    case IptvClientService::LoadStage::playlist:
        return QCoreApplication::translate("kivo::account", "Loading the playlist…");
    }
    return {};
}

QString checkFailureMessage(std::exception_ptr failure, const QString& otherwise) {
    // An account that checked out but could not be stored says so, as kivo-cli does:
    // trying the server again would not help.
    if (const std::optional<QString> saving = AppState::savingFailureMessage(failure))
        return *saving;
    try {
        std::rethrow_exception(failure);
    } catch (const IptvLoginException& refusal) {
        return refusal.message();
    } catch (...) {
        return otherwise;
    }
}

std::optional<QString> missingDetails(const IptvProfile& profile) {
    if (profile.type == PlaylistProfileType::m3u) {
        if (profile.m3uUrl.trimmed().isEmpty())
            return missingPlaylistMessage();
        return std::nullopt;
    }
    if (profile.type == PlaylistProfileType::portal) {
        if (profile.serverUrl.trimmed().isEmpty() || profile.macAddress.trimmed().isEmpty())
            return missingPortalMessage();
        return std::nullopt;
    }
    if (profile.serverUrl.trimmed().isEmpty() || profile.username.trimmed().isEmpty())
        return missingXtreamMessage();
    return std::nullopt;
}

const QList<FreeChannelList>& freeChannelLists() {
    static const QList<FreeChannelList> lists = {
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "All countries")),
         QStringLiteral("/iptv/index.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Persian language")),
         QStringLiteral("/iptv/languages/fas.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Iran")),
         QStringLiteral("/iptv/countries/ir.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Canada")),
         QStringLiteral("/iptv/countries/ca.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "United States")),
         QStringLiteral("/iptv/countries/us.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "United Kingdom")),
         QStringLiteral("/iptv/countries/uk.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Afghanistan")),
         QStringLiteral("/iptv/countries/af.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Turkey")),
         QStringLiteral("/iptv/countries/tr.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Germany")),
         QStringLiteral("/iptv/countries/de.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "France")),
         QStringLiteral("/iptv/countries/fr.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "News")),
         QStringLiteral("/iptv/categories/news.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Music")),
         QStringLiteral("/iptv/categories/music.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Kids")),
         QStringLiteral("/iptv/categories/kids.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Sports")),
         QStringLiteral("/iptv/categories/sports.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Movies")),
         QStringLiteral("/iptv/categories/movies.m3u")},
        {QStringLiteral(QT_TRANSLATE_NOOP("kivo::account", "Documentary")),
         QStringLiteral("/iptv/categories/documentary.m3u")},
    };
    return lists;
}

QString shownLabel(const FreeChannelList& list) {
    return QCoreApplication::translate("kivo::account", list.label.toUtf8().constData());
}

QString freeListAddress(const FreeChannelList& list) {
    // Plain joining: the leading slash comes from the path.
    return settings::freePlaylistBase() + list.path;
}

QString newProfileId() {
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace kivo::account
