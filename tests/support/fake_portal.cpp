#include "support/fake_portal.h"

#include <httplib.h>

namespace kivo::test {

FakePortal::FakePortal(std::string apiPath, std::string rootPath)
    : _apiPath(std::move(apiPath)), _rootPath(std::move(rootPath)) {
    server.route(_rootPath + _apiPath, [this](const httplib::Request& request) { return handle(request); });
    // Every other path of the host is no portal: a web server's page.
    server.fallback([](const httplib::Request&) {
        return Reply{.status = 404, .body = "<html>Not Found</html>", .contentType = "text/html"};
    });
    answer("get_profile", R"({"js":{"id":"77","name":"box","blocked":"0","status":0,
                               "end_date":"2099-01-01 00:00:00","expire_billing_date":"0000-00-00 00:00:00"}})");
}

QString FakePortal::typedAddress() const {
    return QStringLiteral("127.0.0.1:%1%2/c/").arg(server.port()).arg(QString::fromStdString(_rootPath));
}

QString FakePortal::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

void FakePortal::answerCatalogue() {
    answer("get_genres", R"({"js":[{"id":"*","title":"All"},{"id":"1","title":"News"},
                                   {"id":"2","title":"Sport\u200e"},{"id":"","title":"no id"}]})");
    answer("get_all_channels",
           R"({"js":{"total_items":5,"data":[
        {"id":"10","name":"One News","number":"1","cmd":"ffmpeg http://localhost/ch/10_","tv_genre_id":"1",
         "logo":"http://logos.example/10.png","xmltv_id":"one.news","tv_archive":"1","tv_archive_duration":"168"},
        {"id":11,"name":"Two\u0007 Sport\u202e","number":"2","cmd":"ffrt http://localhost/ch/11","tv_genre_id":"2",
         "logo":"/stalker_portal/misc/logos/11.png","xmltv_id":"","tv_archive":"0"},
        {"id":"12","name":"No command","cmd":"","tv_genre_id":"1"},
        {"id":"13","name":"","cmd":"auto http://x.example/13","tv_genre_id":"9","logo":"file:///etc/passwd"},
        {"id":"10","name":"One News again","cmd":"ffmpeg http://localhost/ch/10b","tv_genre_id":"2"}]}})");
    answer("get_categories", R"({"js":[{"id":"*","title":"All"},{"id":"5","title":"Films"},
                                       {"id":"6","title":"Shows"},{"id":"7","title":"Empty"}]})");
    // Films: seven items, two a page, the third page busy (no JSON); a series among them.
    answer("get_ordered_list:5:1", R"({"js":{"total_items":7,"max_page_items":2,"data":[
        {"id":"101","name":"First Film","cmd":"/media/101.mpg","screenshot_uri":"http://p.example/101.jpg",
         "rating_imdb":"7.1","year":"2001","description":"A film.\u0000","is_series":"0"},
        {"id":"102","name":"Second Film","cmd":"/media/102.mpg","screenshot_uri":"","rating_imdb":"",
         "year":"","description":"","is_series":0}]}})");
    answer("get_ordered_list:5:2", R"({"js":{"total_items":7,"max_page_items":2,"data":[
        {"id":"103","name":"Third Film","cmd":"/media/103.mpg","is_series":"0"},
        {"id":"201","name":"A Show","cmd":"/media/201.mpg","screenshot_uri":"/stalker_portal/screenshots/201.jpg",
         "rating_imdb":"8","year":"2019","description":"Episodes.","is_series":"1","series":[1,2,3]}]}})");
    answer("get_ordered_list:5:3", Reply{.body = "<html>busy</html>", .contentType = "text/html"});
    answer("get_ordered_list:5:4", R"({"js":{"total_items":7,"max_page_items":2,"data":[
        {"id":"107","name":"Seventh Film","cmd":"/media/107.mpg","is_series":"0"},
        {"id":"101","name":"First Film listed again","cmd":"/media/101.mpg","is_series":"0"}]}})");
    answer("get_ordered_list:6:1", R"({"js":{"total_items":1,"max_page_items":14,"data":[
        {"id":"202","name":"Other Show","cmd":"/media/202.mpg","is_series":"1","series":["2","x",1]}]}})");
    answer("get_ordered_list:7:1", R"({"js":{"total_items":0,"max_page_items":14,"data":[]}})");
    answer("get_epg_info", R"({"js":{"data":{
        "10":[{"name":"Morning","descr":"News","start_timestamp":1767600000,"stop_timestamp":1767603600},
              {"name":"Early","start_timestamp":"1767596400","stop_timestamp":"1767600000"}],
        "11":[{"name":"Match","start_timestamp":1767600000,"stop_timestamp":1767607200}],
        "99":[{"name":"Unknown channel","start_timestamp":1767600000,"stop_timestamp":1767607200}]}}})");
}

void FakePortal::answer(const std::string& key, Reply reply) {
    std::lock_guard lock(_mutex);
    _answers[key] = std::move(reply);
}

void FakePortal::refuseTokenOnce(const std::string& key, Refusal how) {
    std::lock_guard lock(_mutex);
    _refusals[key] = how;
}

void FakePortal::linkPrefix(std::string prefix) {
    std::lock_guard lock(_mutex);
    _prefix = std::move(prefix);
}

void FakePortal::hold(const std::string& key, std::shared_ptr<Gate> gate) {
    std::lock_guard lock(_mutex);
    _held[key] = std::move(gate);
}

void FakePortal::openWhenAsked(const std::string& key, std::shared_ptr<Gate> gate) {
    std::lock_guard lock(_mutex);
    _opens[key] = std::move(gate);
}

int FakePortal::handshakes() const {
    std::lock_guard lock(_mutex);
    return _handshakes;
}

int FakePortal::callsWithoutValidToken() const {
    std::lock_guard lock(_mutex);
    return _withoutToken;
}

std::vector<FakePortal::Call> FakePortal::calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
}

Reply FakePortal::handle(const httplib::Request& request) {
    const auto param = [&request](const char* name) {
        return request.has_param(name) ? request.get_param_value(name) : std::string();
    };
    const std::string action = param("action");
    std::string key = action;
    if (action == "get_ordered_list")
        key += ":" + param("category") + ":" + param("p");
    Reply reply;
    {
        std::lock_guard lock(_mutex);
        std::string query;
        for (const auto& [name, value] : request.params)
            query += (query.empty() ? "" : "&") + name + "=" + value;
        _calls.push_back(Call{request.path, key, query, request.get_header_value("User-Agent"),
                              request.get_header_value("X-User-Agent"), request.get_header_value("Cookie"),
                              request.get_header_value("Authorization")});
        if (const auto opens = _opens.find(key); opens != _opens.end())
            opens->second->open();
        const bool device =
            request.get_header_value("Cookie").find(std::string("mac=") + mac) != std::string::npos;
        if (param("JsHttpRequest") != "1-xml" || !device)
            return Reply{.status = 404, .body = "<html>no device</html>", .contentType = "text/html"};
        if (action == "handshake") {
            ++_handshakes;
            _token = "TOKEN" + std::to_string(_handshakes);
            return Reply{
                .body = QByteArray::fromStdString(R"({"js":{"token":")" + _token + R"(","random":"x"}})")};
        }
        if (request.get_header_value("Authorization") != "Bearer " + _token) {
            ++_withoutToken;
            return Reply{.status = 401, .body = "Unauthorized", .contentType = "text/plain"};
        }
        if (const auto refusal = _refusals.find(key); refusal != _refusals.end()) {
            const Refusal how = refusal->second;
            _refusals.erase(refusal);
            _token.clear(); // the portal forgot it: only a new handshake helps
            if (how == Refusal::status401)
                return Reply{.status = 401, .body = "Unauthorized", .contentType = "text/plain"};
            return Reply{.body = "Authorization failed.", .contentType = "text/html"};
        }
        if (action == "create_link" && !_answers.contains("create_link")) {
            std::string cmd = param("cmd");
            const std::string::size_type space = cmd.find(' ');
            if (space != std::string::npos)
                cmd = cmd.substr(space + 1);
            std::string link = _prefix + "http://media.example/" + param("type") + "?from=" + cmd;
            if (!param("series").empty())
                link += "&series=" + param("series");
            return Reply{.body = QByteArray::fromStdString(R"({"js":{"id":"1","cmd":")" + link + R"("}})")};
        }
        const auto found = _answers.find(key);
        if (found == _answers.end())
            return Reply{.body = R"({"js":[]})"};
        reply = found->second;
        // Sent once the gate opens: the status line at once, the body then.
        if (const auto gate = _held.find(key); gate != _held.end())
            reply.gate = gate->second;
    }
    return reply;
}

} // namespace kivo::test
