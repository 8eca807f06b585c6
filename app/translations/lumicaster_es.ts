<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Conectando con la Base Unit...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>Esperando el Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>Listo para compartir en %1</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>Listo para compartir</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>Compartiendo en %1</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Compartiendo</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>Error de conexión. Vuelva a emparejar el Lumicaster Button con la Base Unit.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Se perdió la conexión con la Base Unit; devuelva el Lumicaster Button a la sala de reuniones %1.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Se perdió la conexión con la Base Unit; devuelva el Lumicaster Button a la sala de reuniones.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>No se pudo conectar con la Base Unit. Compruebe que la Base Unit esté encendida.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>No se pudo conectar con el Lumicaster Button. Conecte el Button.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>El modo de captura predeterminado puede ser más rápido, pero puede perder algunos detalles.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>Este modo de captura puede capturar más detalles, pero con un rendimiento menor.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>No se puede cambiar el modo de captura</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>¡Batería baja! Queda un %1%.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>Hay una actualización disponible para esta aplicación. Para evitar problemas de compatibilidad, descargue la última versión desde el Lumicaster Button mediante este &lt;a href='%1'&gt;enlace&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>Iniciar uso compartido</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>Detener uso compartido</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>Mostrarme en pantalla completa</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>Escritorio compartido</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>Principal</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>Extendido</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>Acerca de %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Primary</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="vanished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version number</source>
        <translation>Número de versión</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Actualizado</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Cliente Lumicaster</translation>
    </message>
    <message>
        <source>Lumicaster Button</source>
        <translation>Lumicaster Button</translation>
    </message>
    <message>
        <source>Lumicaster Base Unit</source>
        <translation>Lumicaster Base Unit</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Contrato de licencia de usuario final</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;Emparejado con %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;Emparejado por %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>El proyector se está calentando ...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>El proyector se está apagando ...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>Todos los Buttons están en uso por otra aplicación.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>La composición de la pantalla está llena. Haga clic en el Lumicaster Button y manténgalo pulsado para mostrar el contenido en pantalla completa.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>No se puede compartir porque hay una actualización en curso.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>No se puede compartir.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>La composición de la pantalla está llena.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>No se pudo cargar %1.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>Para usar la función de escritorio extendido, debe instalar el Lumicaster Extension Pack.&lt;br&gt;Puede descargar el Extension Pack haciendo clic en el siguiente enlace:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>Error en waveInPrepareHeader: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>Error en waveInAddBuffer: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>Error en waveInStart: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] No se pudo conectar con el Button.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>No se pudo conectar con el Button</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>El descriptor de la conexión es demasiado largo para enviarlo.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>La composición de la pantalla está llena. Haga clic en el Lumicaster Button y manténgalo pulsado para mostrar el contenido en pantalla completa.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>No se puede compartir.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>No se puede compartir porque hay una actualización en curso.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>No se puede compartir porque la Base Unit no detecta ninguna pantalla.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>Se ha conectado un Button con el número de modelo %1 que no admite la moderación. Empareje y conecte un Button con el número de modelo %2 para compartir durante una sesión moderada</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>El registro está activado (nivel: %1). El archivo de registro se guarda en %2.</translation>
    </message>
</context>
</TS>
