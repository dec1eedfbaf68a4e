/* Greenhouse sensor, first version: read the temperature once a minute and
   send it. Simple and hungry: the radio never sleeps. */
#include "board.h"

#define NODE_ID 2
#define INTERVAL_MS 60000u

static int16_t read_temperature_tenths(void)
{
    uint16_t raw = adc_read(ADC_CHANNEL_TEMP);
    /* 10 mV per degree, 500 mV at 0 degrees, 3.3 V reference, 10-bit ADC */
    int32_t millivolts = (int32_t)raw * 3300 / 1023;
    return (int16_t)(millivolts - 500);
}

int main(void)
{
    board_init();
    radio_init(RADIO_CHANNEL_GREENHOUSE);

    for (;;) {
        struct packet p = {
            .node = NODE_ID,
            .kind = PACKET_TEMPERATURE,
            .value = read_temperature_tenths(),
        };
        radio_send(&p, sizeof p);
        led_blink(1);
        delay_ms(INTERVAL_MS);
    }
}
