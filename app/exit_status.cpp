// The run's exit status, kept in the state record as each outcome comes.
#include "app/exit_status.h"

#include "app/app_state.h"

void RunFailed(int16_t status) {
    App.ExitStatus = status;
}

void RunCompleted() {
    App.ExitStatus = EXIT_OK;
}
