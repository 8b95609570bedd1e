#pragma once
// A derived index over one box: each key is filed under one attribute (an owner, an owner and
// a group, ...), and each attribute holds its keys in key order. The attribute a key was filed
// under is remembered, so a record changed in place and saved again moves correctly.

#include "store/BoxKey.h"

#include <QHash>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace quorix::store {

template <class Attr> class KeySets {
public:
    using Keys = std::set<BoxKey>;

    void assign(const BoxKey &key, std::optional<Attr> attr) {
        auto old = m_attrOf.find(key);
        if (old != m_attrOf.end()) {
            if (attr && *attr == old.value())
                return;
            auto set = m_sets.find(old.value());
            set->second.erase(key);
            if (set->second.empty())
                m_sets.erase(set);
            m_attrOf.erase(old);
        }
        if (attr) {
            // Keys mostly arrive in ascending order (server ids grow), so try the end first.
            Keys &keys = m_sets[*attr];
            keys.insert(keys.end(), key);
            m_attrOf.insert(key, std::move(*attr));
        }
    }

    const Keys &keys(const Attr &attr) const {
        static const Keys none;
        auto it = m_sets.find(attr);
        return it == m_sets.end() ? none : it->second;
    }

    // Every set whose attribute lies in [from, to).
    template <class F> void forRange(const Attr &from, const Attr &to, F &&f) const {
        for (auto it = m_sets.lower_bound(from); it != m_sets.end() && it->first < to; ++it)
            f(it->second);
    }

    // Room for this many keys, so that building over a whole box does not grow the table step by step.
    void reserve(qsizetype keys) { m_attrOf.reserve(keys); }

    void clear() {
        m_sets.clear();
        m_attrOf.clear();
    }

private:
    std::map<Attr, Keys> m_sets;
    QHash<BoxKey, Attr> m_attrOf;
};

} // namespace quorix::store
