#include "remote/phone_page.h"

namespace kivo {

namespace {

// One self-contained document: a phone on the home network has no other source to
// load styles or scripts from. The Persian lines carry their own direction.
constexpr char kPage[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Kivo Player · Add account</title>
<style>
  * { box-sizing: border-box; }
  body { margin: 0; padding: 24px 16px; background: #0B0F17; color: #E8ECF2;
         font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; font-size: 16px; }
  main { max-width: 460px; margin: 0 auto; }
  h1 { font-size: 26px; margin: 0 0 12px; }
  .muted { color: #9AA4B2; line-height: 1.45; margin: 0 0 20px; }
  .fa { direction: rtl; text-align: right; display: block; }
  .tabs { display: flex; gap: 8px; margin-bottom: 16px; }
  .tab { flex: 1; padding: 12px; border: 0; border-radius: 10px; font-size: 16px;
         background: #141B27; color: #E8ECF2; cursor: pointer; }
  .tab.active { background: #F5A524; color: #0B0F17; font-weight: 600; }
  label { display: block; margin: 12px 0 6px; color: #9AA4B2; }
  input { display: block; width: 100%; padding: 12px; font-size: 16px; border-radius: 8px;
          background: #141B27; color: #E8ECF2; border: 1px solid #273042; }
  .hidden { display: none; }
  button[type=submit] { display: block; width: 100%; margin-top: 20px; padding: 14px; border: 0;
          border-radius: 10px; background: #F5A524; color: #0B0F17; font-size: 17px; font-weight: 600; }
  button[disabled] { opacity: 0.6; }
  #message { margin-top: 18px; line-height: 1.45; min-height: 1.45em; }
  #message.ok { color: #7EE2A8; }
  #message.fail { color: #FF8A8A; }
</style>
</head>
<body>
<main>
<h1>Kivo Player</h1>
<p class="muted">Enter the details your IPTV provider gave you. They go straight to your TV on this Wi‑Fi.<span class="fa" dir="rtl" lang="fa">مشخصات حساب IPTV را وارد کنید؛ مستقیم به تلویزیون فرستاده می‌شود.</span></p>
<div class="tabs">
  <button type="button" class="tab active" id="tab-xtream" data-type="xtream">Xtream Codes</button>
  <button type="button" class="tab" id="tab-m3u" data-type="m3u">M3U link</button>
  <button type="button" class="tab" id="tab-portal" data-type="portal">Portal</button>
</div>
<form id="form" novalidate>
  <label for="name">Name (optional)</label>
  <input id="name" name="name" autocomplete="off">
  <div data-for="xtream">
    <label for="server">Server, e.g. http://tv.example.com:8080</label>
    <input id="server" name="server" type="url" inputmode="url" autocapitalize="off" autocorrect="off" spellcheck="false">
    <label for="username">Username</label>
    <input id="username" name="username" autocapitalize="off" autocorrect="off" spellcheck="false">
    <label for="password">Password</label>
    <input id="password" name="password" type="password">
  </div>
  <div data-for="m3u" class="hidden">
    <label for="m3u">Playlist link</label>
    <input id="m3u" name="m3u" type="url" inputmode="url" autocapitalize="off" autocorrect="off" spellcheck="false">
    <label for="epg">TV guide link, optional (XMLTV)</label>
    <input id="epg" name="epg" type="url" inputmode="url" autocapitalize="off" autocorrect="off" spellcheck="false">
  </div>
  <div data-for="portal" class="hidden">
    <label for="portal">Portal address, e.g. http://tv.example.com/c/</label>
    <input id="portal" name="portal" type="url" inputmode="url" autocapitalize="off" autocorrect="off" spellcheck="false">
    <label for="mac">MAC address, e.g. 00:1A:79:12:34:56</label>
    <input id="mac" name="mac" value="00:1A:79:" autocapitalize="characters" autocorrect="off" spellcheck="false">
  </div>
  <button type="submit" id="send">Add to TV · افزودن به تلویزیون</button>
</form>
<div id="message" role="status"></div>
</main>
<script>
(function () {
  var type = "xtream";
  var form = document.getElementById("form");
  var send = document.getElementById("send");
  var message = document.getElementById("message");
  var tabs = document.querySelectorAll(".tab");
  var groups = document.querySelectorAll("[data-for]");
  function choose(next) {
    type = next;
    tabs.forEach(function (t) { t.classList.toggle("active", t.dataset.type === next); });
    groups.forEach(function (g) { g.classList.toggle("hidden", g.dataset.for !== next); });
  }
  tabs.forEach(function (t) { t.addEventListener("click", function () { choose(t.dataset.type); }); });
  function show(text, kind) {
    message.className = kind || "";
    message.textContent = text;
  }
  var unreachable = "Could not reach the TV. Is the phone on the same Wi‑Fi? گوشی به همان وای‌فای وصل است؟";
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var details = { type: type };
    // What was typed on the Xtream and M3U tabs goes along whichever is chosen, as on
    // the TV; a portal's address and MAC only with the portal's tab.
    Array.prototype.forEach.call(form.elements, function (input) {
      if (input.tagName !== "INPUT" || !input.name) return;
      var group = input.closest("[data-for]");
      if (group && group.dataset.for === "portal" && type !== "portal") return;
      details[input.name] = input.value;
    });
    send.disabled = true;
    show("Checking the account on the TV… در حال بررسی…");
    fetch(window.location.pathname, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(details)
    }).then(function (response) {
      return response.json();
    }).then(function (reply) {
      if (reply && reply.ok === true) {
        show("Done! The account was added on the TV. انجام شد! حساب روی تلویزیون اضافه شد.", "ok");
      } else {
        show((reply && reply.error) || "Could not add the account.", "fail");
        send.disabled = false;
      }
    }).catch(function () {
      show(unreachable, "fail");
      send.disabled = false;
    });
  });
})();
</script>
</body>
</html>
)HTML";

} // namespace

// The script relies on a few rules of the server. It posts to the path the page was loaded from,
// so a page opened at /abcd2345 sends its details to /abcd2345, and that path must answer both GET
// and POST. Hidden fields are sent too: on the M3U tab the object still carries server, username
// and password, empty or as typed earlier, so the receiver must go by type and not by which
// members are present. The form is marked novalidate, so the browser does not check the links
// first. A reply that is not JSON ends in the catch branch with the unreachable message.
QByteArray phoneSetupPage() {
    // No copy is made: the returned array points into kPage, which must therefore keep static
    // storage. The size leaves out the terminating null, as "abc" takes four bytes but has three
    // of text. It counts bytes, not characters, so the Persian text is measured correctly for a
    // response body.
    return QByteArray::fromRawData(kPage, sizeof(kPage) - 1);
}

} // namespace kivo
