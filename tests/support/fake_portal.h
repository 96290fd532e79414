#pragma once

#include "support/test_http_server.h"

#include <QString>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kivo::test {

// A middleware portal on 127.0.0.1 that answers as real ones do, quirks included: one
// of its three API paths answers, a token it hands out may stop working in the middle of
// a load (401, or "Authorization failed." with status 200), lists come in pages, a page
// may be no JSON, and links come with a player's name in front ("ffmpeg ").
class FakePortal {
public:
    // Where the portal answers: its root is served under `rootPath` ("/stalker_portal"
    // or ""), and only `apiPath` of it ("/portal.php", "/server/load.php") answers.
    explicit FakePortal(std::string apiPath = "/portal.php", std::string rootPath = "/stalker_portal");

    static constexpr const char* mac = "00:1A:79:12:AB:CD";

    // The address a user types: the root with the set-top box page "/c/" after it.
    QString typedAddress() const;
    QString origin() const;

    // The standard catalogue: two genres, four channels, film categories with pages.
    void answerCatalogue();
    // Replaces one call's answer (by its "action", and for pages "action:category:page").
    void answer(const std::string& key, Reply reply);
    void answer(const std::string& key, const char* json) { answer(key, Reply{.body = json}); }
    // The next call with this key finds its token refused: 401, or the text body.
    enum class Refusal { status401, text };
    void refuseTokenOnce(const std::string& key, Refusal how);
    // The portal knows the MAC only with this get_profile answer.
    void profileAnswer(const char* json) { answer("get_profile", json); }
    // Prefix create_link puts before its address ("ffmpeg ", "auto ", ""); an answer
    // given for "create_link" replaces the links it makes.
    void linkPrefix(std::string prefix);
    // Holds this call back until the gate opens (a slow page).
    void hold(const std::string& key, std::shared_ptr<Gate> gate);
    // Opens the gate once this call has been asked for.
    void openWhenAsked(const std::string& key, std::shared_ptr<Gate> gate);

    int handshakes() const;
    // Calls that carried a wrong or no token, the handshake aside.
    int callsWithoutValidToken() const;
    // Every call's key, in arrival order, and what the device sent with it.
    struct Call {
        std::string path;
        std::string key;
        std::string query;
        std::string userAgent;
        std::string xUserAgent;
        std::string cookie;
        std::string authorization;
    };
    std::vector<Call> calls() const;

    TestHttpServer server;

private:
    Reply handle(const httplib::Request& request);

    std::string _apiPath;
    std::string _rootPath;
    mutable std::mutex _mutex;
    std::map<std::string, Reply> _answers;
    std::map<std::string, Refusal> _refusals;
    std::map<std::string, std::shared_ptr<Gate>> _held;
    std::map<std::string, std::shared_ptr<Gate>> _opens;
    std::string _prefix = "ffmpeg ";
    std::string _token;
    int _handshakes = 0;
    int _withoutToken = 0;
    std::vector<Call> _calls;
};

} // namespace kivo::test
