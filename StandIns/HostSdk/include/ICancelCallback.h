#pragma once

// The host's way to stop a long metric collection; asked before every pass.
class ICancelCallback {
public:
    // True when the host wants the collection to stop.
    virtual bool IsCancelled() = 0;
    virtual ~ICancelCallback() = default;
};
