/* SCADA clients for the Modbus TCP benchmark: CLIENTS threads, each with a
 * libmodbus TCP connection of its own (modbus_new_tcp), each reading the
 * eight temperatures (03, 8 registers from 0x0028) of units 1..UNITS in
 * turn, HZ times a second, for SECONDS. Prints one line:
 *   requests N answered A busy B failed F p50 X p99 Y max Z
 * the times in milliseconds, of the answered reads.
 * Usage: modbus_tcp_clients HOST PORT CLIENTS UNITS HZ SECONDS */
#include <errno.h>
#include <modbus.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
    const char* host;
    int port;
    int units;
    int hz;
    double seconds;
    double* latencies; /* ms of the answered reads */
    long answered;
    long capacity;
    long requests;
    long busy;
    long failed;
} client_t;

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void sleep_until(double at) {
    const double wait = at - now_s();
    if (wait <= 0) return;
    struct timespec t = {(time_t)wait, (long)((wait - (time_t)wait) * 1e9)};
    nanosleep(&t, NULL);
}

static void* run(void* arg) {
    client_t* c = arg;
    modbus_t* ctx = modbus_new_tcp(c->host, c->port);
    if (!ctx || modbus_connect(ctx) != 0) {
        fprintf(stderr, "connect: %s\n", modbus_strerror(errno));
        return NULL;
    }
    modbus_set_response_timeout(ctx, 3, 0);
    uint16_t words[8];
    const double end = now_s() + c->seconds;
    double next = now_s();
    while (now_s() < end) {
        for (int unit = 1; unit <= c->units; ++unit) {
            modbus_set_slave(ctx, unit);
            const double asked = now_s();
            const int rc = modbus_read_registers(ctx, 0x28, 8, words);
            ++c->requests;
            if (rc == 8) {
                if (c->answered == c->capacity) {
                    c->capacity = c->capacity ? 2 * c->capacity : 4096;
                    c->latencies = realloc(c->latencies, c->capacity * sizeof(double));
                }
                c->latencies[c->answered++] = (now_s() - asked) * 1000.0;
            } else if (errno == EMBXSBUSY) {
                ++c->busy;
            } else {
                ++c->failed;
                if (errno < MODBUS_ENOBASE) { /* the connection itself: made again */
                    modbus_close(ctx);
                    modbus_connect(ctx);
                }
            }
        }
        next += 1.0 / c->hz;
        sleep_until(next);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return NULL;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: %s HOST PORT CLIENTS UNITS HZ SECONDS\n", argv[0]);
        return 1;
    }
    const int clients = atoi(argv[3]);
    client_t* all = calloc(clients, sizeof(client_t));
    pthread_t* threads = calloc(clients, sizeof(pthread_t));
    for (int i = 0; i < clients; ++i) {
        all[i].host = argv[1];
        all[i].port = atoi(argv[2]);
        all[i].units = atoi(argv[4]);
        all[i].hz = atoi(argv[5]);
        all[i].seconds = atof(argv[6]);
        pthread_create(&threads[i], NULL, run, &all[i]);
    }
    long requests = 0, answered = 0, busy = 0, failed = 0;
    for (int i = 0; i < clients; ++i) {
        pthread_join(threads[i], NULL);
        requests += all[i].requests;
        answered += all[i].answered;
        busy += all[i].busy;
        failed += all[i].failed;
    }
    double* latencies = malloc((answered ? answered : 1) * sizeof(double));
    long n = 0;
    for (int i = 0; i < clients; ++i)
        for (long j = 0; j < all[i].answered; ++j) latencies[n++] = all[i].latencies[j];
    qsort(latencies, n, sizeof(double), by_value);
    const double p50 = n ? latencies[(long)(0.50 * (n - 1))] : 0;
    const double p99 = n ? latencies[(long)(0.99 * (n - 1))] : 0;
    const double max = n ? latencies[n - 1] : 0;
    printf("requests %ld answered %ld busy %ld failed %ld p50 %.3f p99 %.3f max %.3f\n", requests,
           answered, busy, failed, p50, p99, max);
    return 0;
}
