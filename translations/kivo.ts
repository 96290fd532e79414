<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>CatalogStatus</name>
    <message>
        <source>Loading your channels…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChannelCard</name>
    <message>
        <source>Now: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExitDialog</name>
    <message>
        <source>Leave Kivo Player?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leave</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FavoritesPage</name>
    <message>
        <source>Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Series</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GuidePage</name>
    <message>
        <source>Catch-up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>News</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Children</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK = watch  ·  hold OK = favorite  ·  rewind / forward = a day  ·  play = now</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeHero</name>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick Live TV, Movies or Series on the left.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Continue watching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorite channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Series</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LiveGuidePanel</name>
    <message>
        <source>Move to a channel to see what is on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK = watch  ·  hold OK = favorite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CATCH-UP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From the start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catch-up</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginEntry</name>
    <message>
        <source>Press Done on the keyboard to sign in · Back to close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Next on the keyboard for the next field · Back to close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginFieldRow</name>
    <message>
        <source>Press OK to type</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Welcome to Kivo Player</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add an account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the details your IPTV provider gave you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xtream Codes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M3U link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public channels that broadcasters stream for free, listed by the open-source iptv-org project. No account needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading channels…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking the account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portal</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OnScreenKeyboard</name>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PhonePanel</name>
    <message>
        <source>The TV is not connected to a home network (Wi-Fi or cable), so a phone cannot reach it. Connect the TV to your network, or type the details in the other tabs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type the details on your phone or computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Connect the phone to the same Wi-Fi as this TV.
2. Scan the code with the camera, or open this address in a browser:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. Fill in the form and press Add to TV.
The details go straight to the TV over your home network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking the account…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlayerBottomBar</name>
    <message>
        <source>Back 10 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward 10 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next episode</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlayerErrorBox</name>
    <message>
        <source>This stream could not be played</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press OK to try again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlayerTopBar</name>
    <message>
        <source>LIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>▲▼ change channel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchPage</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search channels, movies and series (press OK to type)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK = type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search channels, movies and series</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Series</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add an account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload channels and guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subtitles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-download online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferred language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kivo Player plays the playlists you add. It does not provide any channels or videos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its favorites and history stay on this TV but will not show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TV guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Genre colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mini preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xtream Codes, a portal and MAC address, an M3U playlist link, or free public channels</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::AppState</name>
    <message>
        <source>The disk is full: the account could not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account could not be saved: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::ArchiveReach</name>
    <message>
        <source>This programme is no longer in the archive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The provider refused the archive.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::CatalogLoader</name>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach the server. Check the internet connection and try again.
(%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on %1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The provider could not be reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Showing the list saved %1. %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::DesktopPlayer</name>
    <message>
        <source>This address cannot be played.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The channel stopped and could not reconnect.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::FavoritesController</name>
    <message>
        <source>Hold OK on a channel, movie or series to add it here.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::GuideController</name>
    <message>
        <source>★ Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold OK on a channel to add it here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 added to favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 removed from favorites</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::GuideSettings</name>
    <message>
        <source>Films, sport, news and children&apos;s programmes in their own colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every programme in the same colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The focused channel plays small and muted after a second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::GuideText</name>
    <message>
        <source>Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::HomeController</name>
    <message>
        <source>CONTINUE WATCHING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n channels</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n movies</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n series</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kivo::IptvClientService</name>
    <message>
        <source>The catalogue client was closed during the load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the playlist file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the playlist file. Check that it is still there and try again.
(%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no server address was given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: check the username and password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not return any channels, movies or series.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The playlist has more than %1 entries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This address did not return a playlist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the portal refused the device&apos;s token again after a new handshake</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address does not answer as a portal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no portal address was given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The MAC address is not one: it is six pairs of digits and letters A to F, such as 00:1A:79:12:34:56.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the portal gave no address to play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This portal does not know the MAC address %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The portal account is blocked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The portal account has expired.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::KeyboardLayout</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::LibraryController</name>
    <message>
        <source>All movies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All series</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This list has no movies.
Add an IPTV account in Settings to watch them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This list has no series.
Add an IPTV account in Settings to watch them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing in this category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added to favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed from favorites</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::LiveController</name>
    <message>
        <source>★ Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold OK on a channel to add it here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the TV guide…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No guide data for this channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 added to favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 removed from favorites</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::LocalCacheDb</name>
    <message>
        <source>the disk is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program kept the database busy for too long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database may only be read, so changes cannot be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database file is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the disk could not be read or written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database file could not be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there was not enough memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database failed (error %1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::LoginController</name>
    <message>
        <source>Name (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server, e.g. http://tv.example.com:8080</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playlist link (http://…/get.php?…)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TV guide link, optional (XMLTV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My playlist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My IPTV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portal address, e.g. http://tv.example.com/c/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC address, e.g. 00:1A:79:12:34:56</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My portal</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::MovieController</name>
    <message>
        <source>Start over</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::OpenSubtitlesService</name>
    <message>
        <source>Online #%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::PlaybackFailure</name>
    <message>
        <source>The server answered %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s name could not be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network could not be reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server could not be reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secure connection could not be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stream&apos;s format is not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stream has no picture or sound.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stream could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::PlayerController</name>
    <message>
        <source>Provider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added to favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed from favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Now: %1 · %2–%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio · Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subtitles · Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subtitles · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subtitles · On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting… (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next episode  ·  %1  (OK)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The portal gave no address to play this (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::PlayerPanels</name>
    <message>
        <source>SUBTITLES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AUDIO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ONLINE SUBTITLES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not search online subtitles.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing found for this title.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show later  (+0.5 s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show earlier  (−0.5 s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timing %1 · OK to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search online now…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-download online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On · %1 first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off · only built-in subtitles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subtitle timing %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 subtitles downloaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Provider</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::Preferences</name>
    <message>
        <source>the disk is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the settings file could not be written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::RemoteConfig</name>
    <message>
        <source>A new version of Kivo Player is available: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This version is no longer supported. Download the new version from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please update Kivo Player</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::Route</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live TV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Series</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guide</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::ScreenSaverInhibitor</name>
    <message>
        <source>Playing video</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::SeriesController</name>
    <message>
        <source>Could not load the episodes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Season %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n season</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seasons</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kivo::SettingsController</name>
    <message>
        <source>In use · hold OK to delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK to switch · hold OK to delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use this after your provider adds channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On: movies and episodes get subtitles automatically when they have none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off: only subtitles inside the video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persian (English if none)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kivo Player %1 (build %2) · libmpv engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Privacy policy: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::TrackInfo</name>
    <message>
        <source>Persian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::account</name>
    <message>
        <source>All countries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persian language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Iran</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>United States</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>United Kingdom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afghanistan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Germany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>France</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>News</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Music</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kids</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documentary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach the server. Check the address and the internet connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TV could not reach the server. Check the address and the internet connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load the free channel list. Check the internet connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the server, username and password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the playlist link.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the TV guide link as a web address (http:// or https://), or leave it empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TV screen was closed. Open it again on the TV.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TV is already checking an account. Wait a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking the account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the channel list…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the movie list…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the series list…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the playlist…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the portal address and the MAC address.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::details</name>
    <message>
        <source>Resume %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to favorites</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::net</name>
    <message>
        <source>not an http or https address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not start decompressing the answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent its answer in an encoding this player cannot read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer is larger than %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s compressed answer is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s compressed answer ended early</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server answered %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 without an address it could be followed to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server refused the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server&apos;s answer was cut off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server closed the connection without an answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server&apos;s name was not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the connection timed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the transfer was stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the secure connection could not be set up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the network is not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too many redirects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server redirected to an address that is not secure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the proxy could not be used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server&apos;s answer could not be understood</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the transfer failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answers are larger than %1 together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timed out waiting for the server&apos;s answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not finish its answer within %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no address was given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address is not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer was stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is larger than %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file may not be read (no permission)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be read to its end</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kivo::playback</name>
    <message>
        <source>%1%2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
