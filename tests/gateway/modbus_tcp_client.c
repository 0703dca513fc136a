/* A Modbus TCP client on libmodbus (modbus_new_tcp), an independent peer of
 * the gateway's Modbus TCP face for its end-to-end test.
 *
 *   modbus_tcp_client HOST PORT UNIT read  ADDRESS COUNT   03, each word as 0xNNNN
 *   modbus_tcp_client HOST PORT UNIT input ADDRESS COUNT   04, the same
 *   modbus_tcp_client HOST PORT UNIT write ADDRESS VALUE   06
 *
 * Exit 0 when answered; 2 with "exception 0xNN" on standard output when the
 * server answered an exception; 1 for anything else (said on standard error). */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int answer_of(modbus_t* ctx, int rc) {
    if (rc >= 0) return 0;
    /* libmodbus numbers a Modbus exception from MODBUS_ENOBASE. */
    if (errno > MODBUS_ENOBASE && errno <= MODBUS_ENOBASE + 0x0B) {
        printf("exception 0x%02X\n", errno - MODBUS_ENOBASE);
        return 2;
    }
    fprintf(stderr, "modbus: %s\n", modbus_strerror(errno));
    (void)ctx;
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: %s HOST PORT UNIT read|input|write ADDRESS COUNT|VALUE\n", argv[0]);
        return 1;
    }
    modbus_t* ctx = modbus_new_tcp(argv[1], atoi(argv[2]));
    if (!ctx || modbus_set_slave(ctx, atoi(argv[3])) != 0) {
        fprintf(stderr, "modbus: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_response_timeout(ctx, 5, 0);
    if (modbus_connect(ctx) != 0) {
        fprintf(stderr, "connect: %s\n", modbus_strerror(errno));
        modbus_free(ctx);
        return 1;
    }
    const int address = (int)strtol(argv[5], NULL, 0);
    const int last = (int)strtol(argv[6], NULL, 0);
    int status = 1;
    if (strcmp(argv[4], "write") == 0) {
        status = answer_of(ctx, modbus_write_register(ctx, address, (uint16_t)last));
    } else {
        uint16_t words[125];
        const int count = last < 1 ? 1 : (last > 125 ? 125 : last);
        const int rc = strcmp(argv[4], "input") == 0
                           ? modbus_read_input_registers(ctx, address, count, words)
                           : modbus_read_registers(ctx, address, count, words);
        status = answer_of(ctx, rc);
        for (int i = 0; status == 0 && i < rc; ++i) printf("0x%04X\n", words[i]);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return status;
}
