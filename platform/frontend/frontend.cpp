// The current front-end. The base class FrontEnd is the null front-end: it
// shows nothing and answers every question with "cancel".
#include "platform/frontend/frontend.h"

namespace platform {
namespace {

FrontEnd& NullFrontEnd() {
    static FrontEnd nullFrontEnd;
    return nullFrontEnd;
}

FrontEnd* g_current = nullptr;

}  // namespace

FrontEnd& CurrentFrontEnd() {
    return g_current ? *g_current : NullFrontEnd();
}

void SetFrontEnd(FrontEnd* frontEnd) {
    g_current = frontEnd;
}

void ReportDiagnostic(const char* text) {
    CurrentFrontEnd().Diagnostic(text ? text : "");
}

}  // namespace platform
