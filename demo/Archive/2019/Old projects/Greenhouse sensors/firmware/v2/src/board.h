/*
 * Declares the board calls the sensor firmware uses, and the packet it sends: a node byte, a
 * packet_kind byte and a signed 16-bit value.
 */
#ifndef BOARD_H
#define BOARD_H

#include <stdint.h>

#define ADC_CHANNEL_TEMP 0
#define ADC_CHANNEL_SOIL 1
#define RADIO_CHANNEL_GREENHOUSE 17

enum packet_kind { PACKET_TEMPERATURE = 1, PACKET_SOIL = 2, PACKET_BATTERY = 3 };

struct packet {
    uint8_t node;
    uint8_t kind;
    int16_t value;
};

void board_init(void);
uint16_t adc_read(uint8_t channel);
void radio_init(uint8_t channel);
void radio_send(const void *data, uint8_t length);
void radio_sleep(void);
void radio_wake(void);
void led_blink(uint8_t times);
void delay_ms(uint32_t ms);
void deep_sleep_ms(uint32_t ms);
uint16_t battery_millivolts(void);

#endif
