/* The peer of the transaction benchmark: N reads of the eight channel
 * temperatures (8 registers from 0x0028) at station 1, 9600 8N1, with
 * libmodbus. With --rows each read prints the row that `tq7420ctl log` prints
 * ("TIME PORT STATION ch1=23.5 ... ch8=23.5", the local time with
 * milliseconds, a sensor error as 错误, a failed read's cells as "-" and its
 * note), so that the two programs do the same work per transaction. With
 * --silence-us US the line is kept quiet that long after each reply before
 * the next request, as the RTU rule asks of a master and tq7420ctl keeps it
 * (libmodbus itself sends at once).
 * Usage: modbus_reads [--rows] [--silence-us US] DEVICE N.
 * Exit 0 when every read answered. */
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static void print_row(const char* device, const uint16_t* values, int ok) {
    struct timeval now;
    struct tm local;
    char stamp[32];
    gettimeofday(&now, NULL);
    localtime_r(&now.tv_sec, &local);
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    printf("%s.%03ld %s 1", stamp, (long)(now.tv_usec / 1000), device);
    for (int c = 0; c < 8; ++c) {
        if (!ok)
            printf(" ch%d=-", c + 1);
        else if (values[c] == 0x8000)
            printf(" ch%d=错误", c + 1);
        else {
            const int tenths = (int16_t)values[c];
            printf(" ch%d=%s%d.%d", c + 1, tenths < 0 ? "-" : "", abs(tenths) / 10,
                   abs(tenths) % 10);
        }
    }
    printf(ok ? "\n" : " (no reply)\n");
    fflush(stdout);
}

int main(int argc, char** argv) {
    int rows = 0;
    long silence_us = 0;
    for (;;) {
        if (argc >= 2 && strcmp(argv[1], "--rows") == 0) {
            rows = 1;
            ++argv;
            --argc;
        } else if (argc >= 3 && strcmp(argv[1], "--silence-us") == 0) {
            silence_us = atol(argv[2]);
            argv += 2;
            argc -= 2;
        } else {
            break;
        }
    }
    if (argc != 3) {
        fprintf(stderr, "usage: modbus_reads [--rows] [--silence-us US] DEVICE N\n");
        return 1;
    }
    modbus_t* ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 5;
    }
    const int n = atoi(argv[2]);
    int failed = 0;
    uint16_t values[8];
    for (int i = 0; i < n; ++i) {
        if (i > 0 && silence_us > 0) usleep((useconds_t)silence_us);
        const int ok = modbus_read_registers(ctx, 0x0028, 8, values) == 8;
        if (!ok) ++failed;
        if (rows) print_row(argv[1], values, ok);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    if (failed) fprintf(stderr, "%d of %d reads failed\n", failed, n);
    return failed ? 2 : 0;
}
