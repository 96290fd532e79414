#pragma once

#include <QVariant>
#include <mpv/client.h>

namespace kivo {

// Converts an mpv node (maps, lists, strings, numbers, flags) to Qt values.
QVariant mpvNodeToVariant(const mpv_node& node);

// An mpv_node filled by libmpv and owned by us: freed with
// mpv_free_node_contents exactly once.
class MpvNode {
public:
    MpvNode() = default;
    ~MpvNode();
    MpvNode(const MpvNode&) = delete;
    MpvNode& operator=(const MpvNode&) = delete;

    // Reads a property; an unavailable property gives an invalid QVariant.
    static QVariant read(mpv_handle* handle, const char* name);

    mpv_node* get() { return &_node; }
    QVariant toVariant() const { return mpvNodeToVariant(_node); }

private:
    mpv_node _node{};
    bool _filled = false;
};

} // namespace kivo
