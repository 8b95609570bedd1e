// CallRinger: the ring tone of a call that rings here, started when it rings and stopped when
// it is answered, rejected or over. The program's is generated and played through the default
// sound output (callkit/ToneRinger); tests record the calls.
#pragma once

namespace quorix {

class CallRinger
{
public:
    virtual ~CallRinger() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace quorix
