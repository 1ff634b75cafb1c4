// The base of a fake that stands in for one part of the platform while it
// lives: put in place when made, taken out when it goes, never copied (the
// platform keeps its address).
#pragma once

template <class Part, void (*Install)(Part*)>
class InstalledFake : public Part {
public:
    InstalledFake() { Install(this); }
    ~InstalledFake() override { Install(nullptr); }
    InstalledFake(const InstalledFake&) = delete;
    InstalledFake& operator=(const InstalledFake&) = delete;
};
