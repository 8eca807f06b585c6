<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Ansluter till Base Unit...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>Väntar på Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>Redo att dela på %1</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>Redo att dela</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>Delar på %1</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Delar</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>Anslutningen misslyckades. Para ihop Lumicaster Button med Base Unit igen.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Anslutningen till Base Unit bröts, lämna tillbaka Lumicaster Button till mötesrum %1.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Anslutningen till Base Unit bröts, lämna tillbaka Lumicaster Button till mötesrummet.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>Kunde inte ansluta till Base Unit. Kontrollera att Base Unit är påslagen.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>Kunde inte ansluta till Lumicaster Button. Anslut Button.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>Standardinspelningsläget kan vara snabbare men kan förlora detaljer.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>Det här inspelningsläget kan fånga fler detaljer men kan vara långsammare.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>Det går inte att ändra inspelningsläget</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>Batteriet är svagt! %1% kvar.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>En uppdatering av det här programmet finns. Undvik kompatibilitetsproblem genom att hämta den senaste versionen från Lumicaster Button via den här &lt;a href='%1'&gt;länken&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>Börja dela</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>Sluta dela</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>Visa mig i helskärm</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>Delat skrivbord</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>Primärt</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>Utökat</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>Om %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Avsluta</translation>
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
        <translation>Versionsnummer</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Uppdaterad</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster-klient</translation>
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
        <translation>Licensavtal för slutanvändare</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;Ihopparad med %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;Ihopparad av %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>Projektorn värms upp ...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>Projektorn stängs av ...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>Alla Buttons används av ett annat program.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Skärmlayouten är full. Klicka och håll ned Lumicaster Button för att visa innehåll i helskärm.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Det går inte att dela eftersom en uppdatering pågår.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Det går inte att dela.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Skärmlayouten är full.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>Det gick inte att läsa in %1.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fel</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>För att använda funktionen för utökat skrivbord måste du installera Lumicaster Extension Pack.&lt;br&gt;Du kan ladda ned Extension Pack genom att klicka på länken nedan:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>Fel i waveInPrepareHeader: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>Fel i waveInAddBuffer: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>Fel i waveInStart: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] Kunde inte ansluta till Button.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>Kunde inte ansluta till Button</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>Anslutningens beskrivning är för lång för att skickas.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Skärmlayouten är full. Klicka och håll ned Lumicaster Button för att visa innehåll i helskärm.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Det går inte att dela.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Det går inte att dela eftersom en uppdatering pågår.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Det går inte att dela eftersom Base Unit inte hittar någon skärm.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>En Button med modellnummer %1 som inte stöder moderering har anslutits. Para ihop och anslut en Button med modellnummer %2 för att dela under en modererad session</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>Loggning är aktiverad (nivå: %1). Loggfilen sparas i %2.</translation>
    </message>
</context>
</TS>
