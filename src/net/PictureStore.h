// PictureStore: the disk cache of downloaded network pictures as the local settings need it
// — how much it holds and emptying it. The platform's PictureCache implements it.
#pragma once

#include <QtGlobal>

namespace quorix {

class PictureStore
{
public:
    virtual ~PictureStore() = default;
    // Bytes of the cached files.
    virtual qint64 sizeBytes() const = 0;
    // Removes every cached picture; yields the bytes freed.
    virtual qint64 clear() = 0;
};

} // namespace quorix
