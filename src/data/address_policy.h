#pragma once

#include <QString>
#include <QStringView>

namespace kivo {

// Where a catalogue came from decides which addresses in it may reach the media engine
// and the picture loader. A playlist from the web may name only network streams: a
// "file:", "fd://", "edl://", "av://", "smb:" or "data:" entry would let whoever serves
// it read the viewer's files or drive the engine's internals. A playlist the viewer keeps
// on disk may also name files on disk.
enum class AddressOrigin { Remote, Local };

// The protocols the engine plays over the network: http, https, rtmp, rtmps, rtsp, rtsps,
// udp, rtp, srt, mms and mmsh; from a local catalogue also file: addresses and plain
// paths. Never an address with a NUL character.
bool isPlayableAddress(QStringView address, AddressOrigin origin);
// The picture address when it may be shown (http or https; from a local catalogue also a
// file: address or a path; a bare name as it is), otherwise the empty text.
QString pictureOrEmpty(QString address, AddressOrigin origin);

} // namespace kivo
