/*
 * Copies mpv's tagged, nested node values into Qt values, and reads a property by letting mpv fill
 * a node, copying it and handing the node's memory back.
 */
#include "player/mpv_node.h"
#include "player/mpv_library.h"

#include <QVariantList>
#include <QVariantMap>

namespace kivo {

QVariant mpvNodeToVariant(const mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        const mpv_node_list* items = node.u.list;
        // A null list gives an empty container, not an invalid QVariant.
        for (int i = 0; items && i < items->num; ++i)
            list.append(mpvNodeToVariant(items->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        const mpv_node_list* items = node.u.list;
        for (int i = 0; items && i < items->num; ++i)
            map.insert(QString::fromUtf8(items->keys[i]), mpvNodeToVariant(items->values[i]));
        return map;
    }
    default:
        return {};
    }
}

MpvNode::~MpvNode() {
    if (_filled)
        mpv().free_node_contents(&_node);
}

QVariant MpvNode::read(mpv_handle* handle, const char* name) {
    MpvNode node;
    if (mpv().get_property(handle, name, MPV_FORMAT_NODE, node.get()) < 0)
        return {};
    // Set only after a successful read, so that the destructor frees nothing mpv did not fill. The
    // result is a deep copy, built before the node is destroyed.
    node._filled = true;
    return node.toVariant();
}

} // namespace kivo
