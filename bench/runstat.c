/* runstat: runs a command and writes what it cost, for the benchmarks.
 *
 *   runstat OUT [--pty COLSxROWS] [--limit SECONDS] -- COMMAND [ARG...]
 *
 * Writes one line to OUT when the command has ended:
 *   status S user U system Y maxrss_kb M voluntary V involuntary I wall W
 * (exit status, or 128 + the signal; CPU seconds; peak resident set in KB;
 * context switches; wall seconds) and exits with the command's status.
 *
 * --pty runs the command on a new pseudo-terminal of that size, as its
 * standard input, output and error, and reads (and drops) all it draws, so a
 * full-screen program runs as in a terminal that keeps up with it.
 *
 * --limit ends the command with SIGTERM once it has run that long, so that
 * no wrapper process stands between runstat and the command and the figures
 * are the command's alone.
 *
 * SIGINT, SIGTERM and SIGHUP are passed on to the command. */
#define _GNU_SOURCE
#include <errno.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static volatile pid_t child = 0;

static void PassOn(int signo) {
    if (child > 0) {
        kill(child, signo);
    }
}

static void EndOverdue(int signo) {
    (void)signo;
    if (child > 0) {
        kill(child, SIGTERM);
    }
}

static int Usage(void) {
    fputs("usage: runstat OUT [--pty COLSxROWS] [--limit SECONDS] -- COMMAND [ARG...]\n", stderr);
    return 2;
}

int main(int argc, char** argv) {
    const char* out = argv[1]; /* checked with the rest below: OUT, "--" and a command */
    int arg = 2;
    struct winsize size = {0, 0, 0, 0};
    int usePty = 0;
    unsigned limit = 0;
    for (; arg + 1 < argc && strcmp(argv[arg], "--") != 0; arg += 2) {
        unsigned cols = 0;
        unsigned rows = 0;
        if (strcmp(argv[arg], "--pty") == 0 && sscanf(argv[arg + 1], "%ux%u", &cols, &rows) == 2 &&
            cols > 0 && rows > 0) {
            size.ws_col = (unsigned short)cols;
            size.ws_row = (unsigned short)rows;
            usePty = 1;
        } else if (strcmp(argv[arg], "--limit") != 0 || sscanf(argv[arg + 1], "%u", &limit) != 1) {
            return Usage();
        }
    }
    if (arg >= argc || strcmp(argv[arg], "--") != 0 || arg + 1 >= argc) {
        return Usage();
    }
    char** command = &argv[arg + 1];

    double start = Now();
    int master = -1;
    pid_t pid = usePty ? forkpty(&master, NULL, NULL, &size) : fork();
    if (pid < 0) {
        perror("runstat: fork");
        return 1;
    }
    if (pid == 0) {
        execvp(command[0], command);
        fprintf(stderr, "runstat: %s: %s\n", command[0], strerror(errno));
        _exit(127);
    }
    child = pid;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
    if (limit > 0) {
        action.sa_handler = EndOverdue;
        sigaction(SIGALRM, &action, NULL);
        alarm(limit);
    }
    if (usePty) {
        char drawn[65536];
        for (;;) {
            ssize_t n = read(master, drawn, sizeof drawn);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break; /* EIO: the last holder of the terminal has gone */
            }
        }
    }
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("runstat: wait");
            return 1;
        }
    }
    double wall = Now() - start;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE* f = fopen(out, "w");
    if (f == NULL) {
        perror("runstat: output");
        return 1;
    }
    fprintf(
        f,
        "status %d user %.6f system %.6f maxrss_kb %ld voluntary %ld involuntary %ld wall %.6f\n",
        code, (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6,
        (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6, usage.ru_maxrss,
        usage.ru_nvcsw, usage.ru_nivcsw, wall);
    fclose(f);
    return code;
}
