/* linepeer: reference peers of the line protocol for the benchmarks, doing
 * the least a peer can, so the figures of the real program can be put next
 * to what the line and the kernel allow.
 *
 *   linepeer ack  (--master | --device PATH) [--poll]
 *   linepeer recv FILE (--master | --device PATH) [--poll]
 *   linepeer send FILE (--master | --device PATH) [--wait-go]
 *
 * A frame is the data bytes of a line, CR, and the sum of both modulo 256;
 * the answer is one byte, ACK (0x06) when the sum matches, NAK (0x15) when
 * not. The frame 1A 0D 27 ends the file.
 *
 * ack   answers every frame; nothing is stored.
 * recv  writes every good line (data, CR, LF) to FILE with one write() before
 *       its ACK, as a receiver that keeps the file must.
 * send  sends every CR LF line of FILE as a frame and waits for its answer
 *       (1 s at most); anything but ACK ends it with exit status 1. Then the
 *       end-of-file frame. With --wait-go it starts when a byte (or the end)
 *       comes on standard input, so the receiver can be made ready first.
 *
 * ack and recv block in read() on the line alone; with --poll they first wait
 * in poll() on the line and on a pipe, as a program must that watches more
 * than the line (its keyboard, its signals) in one wait.
 *
 * --master makes a pseudo-terminal, prints "PTY <slave path>" on standard
 * output and works on its master side (the program under test opens the
 * slave); --device opens a serial device or pty slave in raw mode and then
 * prints "READY", so a script can start the far end once it listens.
 *
 * At the end it prints "lines N bytes B seconds S": the lines of the file
 * (not the end-of-file frame), their bytes as they stand in the file (CR LF
 * line ends) and the seconds from the first byte of the first frame to the
 * answer to the end-of-file frame. Exit status 0 when the file went through,
 * 1 on a failure, 2 on a usage error. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { ACK = 0x06, NAK = 0x15, CR = 0x0D, SUB = 0x1A };
enum { ANSWER_TIMEOUT_MS = 1000, LINE_MAX_BYTES = 8194 };

/* The slave of our own pty (with --master), held open, -1 otherwise. */
static int heldSlave = -1;

static double Now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static int MakeRaw(int fd) {
    struct termios t;
    if (tcgetattr(fd, &t) != 0) {
        return -1;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t);
}

/* Returns the descriptor to talk on, -1 on failure (reported). */
static int OpenLine(const char* device) {
    if (device != NULL) {
        int fd = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || MakeRaw(fd) != 0) {
            fprintf(stderr, "linepeer: %s: %s\n", device, strerror(errno));
            return -1;
        }
        return fd;
    }
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        perror("linepeer: pseudo-terminal");
        return -1;
    }
    const char* name = ptsname(master);
    /* The slave stays open here as well, so the program under test may open
     * and close it without hanging up the master. */
    int slave = name != NULL ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0 || MakeRaw(slave) != 0) {
        perror("linepeer: pseudo-terminal slave");
        return -1;
    }
    heldSlave = slave;
    printf("PTY %s\n", name);
    fflush(stdout);
    return master;
}

static int WriteAll(int fd, const void* data, size_t length) {
    const char* p = data;
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        p += n;
        length -= (size_t)n;
    }
    return 0;
}

static void Report(long lines, long bytes, double seconds) {
    printf("lines %ld bytes %ld seconds %.6f\n", lines, bytes, seconds);
    fflush(stdout);
}

/* Closing the last master hangs up the slave, and a hangup drops the input
 * the program there has not read yet: the last answer. So with --master we
 * stay until it has been read (1 s at most). */
static void LingerForLastAnswer(void) {
    if (heldSlave < 0) {
        return;
    }
    for (int ms = 0; ms < 1000; ++ms) {
        int waiting = 0;
        if (ms >= 10 && (ioctl(heldSlave, FIONREAD, &waiting) != 0 || waiting == 0)) {
            return;
        }
        usleep(1000);
    }
}

/* ack and recv: one read takes whatever has arrived, the bytes go through
 * the frame's states, and each checksum byte is answered at once. */
static int Receive(int line, const char* path, int usePoll) {
    int file = -1;
    if (path != NULL) {
        file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) {
            fprintf(stderr, "linepeer: %s: %s\n", path, strerror(errno));
            return 1;
        }
    }
    unsigned char in[65536];
    unsigned char frame[LINE_MAX_BYTES + 2];
    size_t count = 0;
    unsigned char sum = 0;
    long lines = 0;
    long bytes = 0;
    double first = 0;
    int other[2] = {-1, -1};
    if (usePoll && pipe(other) != 0) {
        perror("linepeer: pipe");
        return 1;
    }
    for (;;) {
        if (usePoll) {
            struct pollfd p[2] = {{other[0], POLLIN, 0}, {line, POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) {
                perror("linepeer: poll");
                return 1;
            }
        }
        ssize_t n = read(line, in, sizeof in);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fprintf(stderr, "linepeer: the line closed before the end of the file\n");
            return 1;
        }
        if (first == 0) {
            first = Now();
        }
        for (ssize_t i = 0; i < n; ++i) {
            unsigned char b = in[i];
            if (count > 0 && frame[count - 1] == CR) {
                unsigned char answer = b == sum ? ACK : NAK;
                int end = answer == ACK && frame[0] == SUB;
                if (answer == ACK && !end) {
                    frame[count] = '\n';
                    if (file >= 0 && WriteAll(file, frame, count + 1) != 0) {
                        perror("linepeer: write");
                        return 1;
                    }
                    lines++;
                    bytes += (long)count + 1;
                }
                if (WriteAll(line, &answer, 1) != 0) {
                    perror("linepeer: answer");
                    return 1;
                }
                count = 0;
                sum = 0;
                if (end) {
                    Report(lines, bytes, Now() - first);
                    LingerForLastAnswer();
                    return file >= 0 && close(file) != 0 ? 1 : 0;
                }
                continue;
            }
            if (count == 0 && b == 0) {
                continue;
            }
            if (count >= LINE_MAX_BYTES) {
                fprintf(stderr, "linepeer: a line longer than %d bytes\n", LINE_MAX_BYTES - 2);
                return 1;
            }
            frame[count++] = b;
            sum = (unsigned char)(sum + b);
        }
    }
}

/* The whole file in memory; each line's LF gives its place to the sum. */
static unsigned char* ReadWholeFile(const char* path, size_t* length) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        fprintf(stderr, "linepeer: %s: %s\n", path, strerror(errno));
        return NULL;
    }
    unsigned char* data = malloc((size_t)st.st_size + 1);
    size_t got = 0;
    while (data != NULL && got < (size_t)st.st_size) {
        ssize_t n = read(fd, data + got, (size_t)st.st_size - got);
        if (n <= 0) {
            break;
        }
        got += (size_t)n;
    }
    close(fd);
    *length = got;
    return data;
}

/* 1 on ACK, 0 on anything else that ends the attempt (NAK, BEL, silence). */
static int AwaitAck(int line) {
    double deadline = Now() + ANSWER_TIMEOUT_MS / 1000.0;
    for (;;) {
        int left = (int)((deadline - Now()) * 1000) + 1;
        struct pollfd p = {line, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            return 0;
        }
        unsigned char b;
        ssize_t n = read(line, &b, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return 0;
        }
        if (b == ACK) {
            return 1;
        }
        if (b == NAK || b == 0x07) {
            return 0;
        }
    }
}

static int Send(int line, const char* path, int waitGo) {
    size_t length = 0;
    unsigned char* data = ReadWholeFile(path, &length);
    if (data == NULL) {
        return 1;
    }
    if (waitGo) {
        char go;
        while (read(0, &go, 1) < 0 && errno == EINTR) {
        }
    }
    long lines = 0;
    long bytes = 0;
    double first = Now();
    size_t start = 0;
    unsigned char sum = 0;
    for (size_t i = 0; i + 1 < length; ++i) {
        sum = (unsigned char)(sum + data[i]);
        if (data[i] != CR) {
            continue;
        }
        data[i + 1] = sum;
        size_t frameLength = i + 2 - start;
        if (WriteAll(line, data + start, frameLength) != 0 || !AwaitAck(line)) {
            fprintf(stderr, "linepeer: line %ld was not acknowledged\n", lines + 1);
            return 1;
        }
        lines++;
        bytes += (long)frameLength;
        start = i + 2;
        i++;
        sum = 0;
    }
    static const unsigned char endOfFile[3] = {SUB, CR, SUB + CR};
    if (WriteAll(line, endOfFile, sizeof endOfFile) != 0 || !AwaitAck(line)) {
        fprintf(stderr, "linepeer: the end of the file was not acknowledged\n");
        return 1;
    }
    Report(lines, bytes, Now() - first);
    free(data);
    return 0;
}

static int Usage(void) {
    fputs(
        "usage: linepeer ack (--master | --device PATH) [--poll]\n"
        "       linepeer recv FILE (--master | --device PATH) [--poll]\n"
        "       linepeer send FILE (--master | --device PATH) [--wait-go]\n",
        stderr);
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const char* role = argv[1];
    int arg = 2;
    const char* path = NULL;
    if (strcmp(role, "recv") == 0 || strcmp(role, "send") == 0) {
        if (argc < 3) {
            return Usage();
        }
        path = argv[arg++];
    } else if (strcmp(role, "ack") != 0) {
        return Usage();
    }
    const char* device = NULL;
    int master = 0;
    int waitGo = 0;
    int usePoll = 0;
    for (; arg < argc; ++arg) {
        if (strcmp(argv[arg], "--master") == 0) {
            master = 1;
        } else if (strcmp(argv[arg], "--device") == 0 && arg + 1 < argc) {
            device = argv[++arg];
        } else if (strcmp(argv[arg], "--wait-go") == 0) {
            waitGo = 1;
        } else if (strcmp(argv[arg], "--poll") == 0) {
            usePoll = 1;
        } else {
            return Usage();
        }
    }
    if (master == (device != NULL)) {
        return Usage();
    }
    int line = OpenLine(device);
    if (line < 0) {
        return 1;
    }
    if (device != NULL) {
        printf("READY\n");
        fflush(stdout);
    }
    if (strcmp(role, "send") == 0) {
        return Send(line, path, waitGo);
    }
    return Receive(line, path, usePoll);
}
