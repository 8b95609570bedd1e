#pragma once
// A derived index over one box: each entry is filed under one attribute (an owner, an owner and
// a group, ...), and each attribute holds its entries' ids in key order. The attribute an entry
// was filed under is remembered by id, so a record changed in place and saved again moves
// correctly. Ids are the box's entry ids (Box::entryId), four bytes each instead of a key.

#include "store/Box.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorix::store {

template <class Attr> class KeySets {
public:
    using Ids = std::vector<quint32>;

    void setBox(const Box *box) { m_box = box; }
    const Box *box() const { return m_box; }

    void assign(quint32 id, std::optional<Attr> attr) {
        Node *old = id < m_groupOf.size() ? m_groupOf[id] : nullptr;
        if (old) {
            if (attr && *attr == old->first)
                return;
            Ids &ids = old->second;
            // The entry's key is still readable here, also when it was just removed.
            auto at = std::lower_bound(ids.begin(), ids.end(), id, less());
            if (at == ids.end() || *at != id)
                at = std::find(ids.begin(), ids.end(), id);
            if (at != ids.end())
                ids.erase(at);
            if (ids.empty())
                m_sets.erase(m_sets.find(old->first));
            m_groupOf[id] = nullptr;
        }
        if (attr) {
            auto it = m_sets.try_emplace(std::move(*attr)).first;
            Ids &ids = it->second;
            // Keys mostly arrive in ascending order (server ids grow), so try the end first.
            if (ids.empty() || m_box->keyLess(ids.back(), id))
                ids.push_back(id);
            else
                ids.insert(std::upper_bound(ids.begin(), ids.end(), id, less()), id);
            if (m_groupOf.size() <= id)
                m_groupOf.resize(std::max<size_t>(size_t(id) + 1, m_box->entryIdLimit()), nullptr);
            m_groupOf[id] = &*it;
        }
    }

    const Ids &keys(const Attr &attr) const {
        static const Ids none;
        auto it = m_sets.find(attr);
        return it == m_sets.end() ? none : it->second;
    }

    // Every set whose attribute lies in [from, to).
    template <class F> void forRange(const Attr &from, const Attr &to, F &&f) const {
        for (auto it = m_sets.lower_bound(from); it != m_sets.end() && it->first < to; ++it)
            f(it->second);
    }

    // Room for this many entries, so that building over a whole box does not grow step by step.
    void reserve(qsizetype entries) { m_groupOf.reserve(size_t(entries)); }

    void clear() {
        m_sets.clear();
        m_groupOf.clear();
    }

private:
    using Node = typename std::map<Attr, Ids>::value_type;
    auto less() const {
        return [box = m_box](quint32 a, quint32 b) { return box->keyLess(a, b); };
    }

    const Box *m_box = nullptr;
    std::map<Attr, Ids> m_sets;
    std::vector<Node *> m_groupOf; // by entry id; null when not filed
};

} // namespace quorix::store
